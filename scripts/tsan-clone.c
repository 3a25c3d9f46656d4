// Linked into every program of the ThreadSanitizer build (scripts/sanitize-thread.sh), never into
// another build. clang 14's ThreadSanitizer takes clone() for a fork and does its fork bookkeeping
// in the child too; Qt starts a child process (QProcess) with clone(CLONE_VM | CLONE_VFORK), whose
// child runs in the parent's memory, so that bookkeeping is done twice on one state and the parent,
// resumed, stops on the runtime's own check ("CHECK failed: tsan_rtl.cpp:234"). This clone takes
// the place of the runtime's (a weak symbol) and calls the C library's: a vfork child runs Qt's
// code up to exec and nothing of ours, as under vfork(), which the runtime leaves alone too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*clone_fn)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    pid_t* parent_tid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* child_tid = va_arg(more, pid_t*);
    va_end(more);
    static clone_fn real;
    if (!real)
        real = (clone_fn)dlsym(RTLD_NEXT, "clone");
    return real(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
