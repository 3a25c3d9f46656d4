#pragma once

#include <cstdint>

namespace qorx::script {

// The part of the running thread's stack that a script's recursion may use. Measured from the
// thread's real stack, not counted in calls, because a call takes several times the stack in a
// sanitizer build than in a release build; what it keeps back covers the deepest work between
// two checks (a host object's database call, the error's way out).
class StackGuard
{
public:
    // Measures the stack of the calling thread; checks must run on that thread.
    StackGuard();

    bool exhausted() const { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < m_limit; }

private:
    std::uintptr_t m_limit = 0;
};

} // namespace qorx::script
