/*
 * Works out the lowest stack address that a script's recursion may reach, from the thread's real
 * stack bounds where pthread gives usable ones, so that exhausted() needs just one comparison.
 */
#include "StackGuard.h"

#include <pthread.h>

#include <algorithm>

namespace qorx::script {

namespace {

// When the thread's stack cannot be told (or is unlimited), this much below the first check.
constexpr std::uintptr_t kAssumedStack = std::uintptr_t(8) << 20;
constexpr std::uintptr_t kLargestStack = std::uintptr_t(1) << 30;
constexpr std::uintptr_t kLeastReserve = std::uintptr_t(256) << 10;

} // namespace

StackGuard::StackGuard()
{
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t low = here > kAssumedStack ? here - kAssumedStack : 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &address, &size) == 0 && address && size > 0) {
            const auto base = reinterpret_cast<std::uintptr_t>(address);
            if (base < here && here - base <= kLargestStack)
                low = base;
        }
        pthread_attr_destroy(&attr);
    }
    // The stack grows downwards: with 8 MiB below this frame the reserve is 2 MiB, and under 1 MiB
    // the 256 KiB minimum applies.
    m_limit = low + std::max(kLeastReserve, (here - low) / 4);
}

} // namespace qorx::script
