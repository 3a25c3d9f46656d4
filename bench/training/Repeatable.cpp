// Preloaded into the training's `qorx generate-xml` (scripts/pgo-train.sh), so that a training
// gives the same counts as the one before: the time of day stands still (the text of the log's
// stamp is made again whenever the second turns), and the system's random bytes are a fixed
// sequence (the names of temporary files are drawn from them, and some of the functions that look
// at names take other paths for other letters). Only the wall clock, as Qt and the C library read
// it: waits and timeouts count on the monotonic one, which goes on. Each draw of random bytes
// differs from the one before, so that a name drawn again after a clash is a new one.

#include <cstdint>
#include <ctime>
#include <dlfcn.h>
#include <sys/random.h>
#include <sys/time.h>

namespace {
constexpr time_t Noon = 1767268800; // 2026-01-01 12:00 UTC
}

extern "C" int clock_gettime(clockid_t clock, timespec* now)
{
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
        now->tv_sec = Noon;
        now->tv_nsec = 0;
        return 0;
    }
    using Real = int (*)(clockid_t, timespec*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(clock, now);
}

extern "C" int gettimeofday(timeval* now, void*)
{
    now->tv_sec = Noon;
    now->tv_usec = 0;
    return 0;
}

extern "C" time_t time(time_t* now)
{
    if (now)
        *now = Noon;
    return Noon;
}

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int)
{
    // splitmix64 over a counter that goes on from draw to draw.
    static uint64_t state = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < length; ++i) {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        out[i] = static_cast<unsigned char>(z ^ (z >> 31));
    }
    return static_cast<ssize_t>(length);
}
