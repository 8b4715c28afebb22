// The run-time defaults of a sanitizer build (-DFOLVANE_SANITIZE), compiled
// into every program of such a build: what is known about the libraries we
// link but did not build, so that a report is always ours. ASAN_OPTIONS,
// LSAN_OPTIONS and TSAN_OPTIONS still add to them.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions()
{
    // libxml2 keeps a state for each thread that uses it, which its
    // xmlCleanupParser() (called by libmobi and libarchive's xar reader at
    // the end of their work) orphans: that state is never freed.
    return "leak:xmlGetGlobalState\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// Qt and the other libraries we link are not built for the sanitizer: what
// their own code does to memory, and the order their own locks give it, are
// not seen. Their calls into the C library are therefore not checked either
// (they would be reported against accesses the sanitizer never saw); our
// own hand-overs through Qt are marked (core/ThreadHandOver.h).
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

extern "C" const char* __tsan_default_suppressions()
{
    // The C library reads the time zone under a lock of its own.
    return "race:tzset_internal\n";
}

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): until the
// program runs, the child lives in the parent's memory. ThreadSanitizer's
// clone interceptor takes every clone for a fork and resets its own state
// for the child, in that shared memory: the parent then reports races that
// are none and dies at its next thread ("starting new threads after
// multi-threaded fork"). Such a clone goes straight to the C library; the
// child runs none of our code but what QProcess gives it before the program.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone library =
        reinterpret_cast<Clone>(dlvsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone", "GLIBC_2.2.5"));
    static const Clone intercepted = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return ((flags & CLONE_VM) ? library : intercepted)(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif
