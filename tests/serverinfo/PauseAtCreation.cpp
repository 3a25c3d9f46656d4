// Preloaded into a program under test (LD_PRELOAD): the moment the program makes a file whose name
// ends with $PAUSE_AT_CREATION_OF (opened with O_CREAT, or linked or renamed into place), this
// writes the program's process number into $PAUSE_MARKER and stops the program there, for good,
// so that a test can send it a signal at exactly that moment. Signals are handled as they would
// be anywhere else.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool endsWithWatched(const char* path)
{
    const char* suffix = std::getenv("PAUSE_AT_CREATION_OF");
    if (!path || !suffix || !*suffix)
        return false;
    const size_t n = std::strlen(path);
    const size_t k = std::strlen(suffix);
    return n >= k && std::strcmp(path + n - k, suffix) == 0;
}

// Called after the call that made the file returned with success.
void pauseIfWatched(const char* path, int result)
{
    if (result < 0 || !endsWithWatched(path))
        return;
    const int saved = errno;
    if (const char* marker = std::getenv("PAUSE_MARKER")) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%d\n", int(getpid()));
        char partial[4096];
        std::snprintf(partial, sizeof partial, "%s.new", marker);
        using OpenFn = int (*)(const char*, int, ...);
        static auto realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
        const int fd = realOpen(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (write(fd, text, size_t(length)) != length)
                std::abort();
            close(fd);
            rename(partial, marker);
        }
    }
    errno = saved;
    for (;;)
        pause();
}

template <typename Fn> Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static auto real = next<int (*)(const char*, int, ...)>("open");
    const int fd = real(path, flags, mode);
    if (flags & O_CREAT)
        pauseIfWatched(path, fd);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    const int fd = real(path, flags, mode);
    if (flags & O_CREAT)
        pauseIfWatched(path, fd);
    return fd;
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    const int fd = real(dir, path, flags, mode);
    if (flags & O_CREAT)
        pauseIfWatched(path, fd);
    return fd;
}

int openat64(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    const int fd = real(dir, path, flags, mode);
    if (flags & O_CREAT)
        pauseIfWatched(path, fd);
    return fd;
}

int link(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("link");
    const int r = real(from, to);
    pauseIfWatched(to, r);
    return r;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int r = real(fromDir, from, toDir, to, flags);
    pauseIfWatched(to, r);
    return r;
}

int rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    const int r = real(from, to);
    pauseIfWatched(to, r);
    return r;
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const int r = real(fromDir, from, toDir, to);
    pauseIfWatched(to, r);
    return r;
}

} // extern "C"
