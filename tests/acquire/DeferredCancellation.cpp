// SPDX-License-Identifier: Apache-2.0
// SANE's test backend starts a reader thread for every scan, sets it to be
// cancelled asynchronously, and cancels it when a scan ends early (a failing
// read, a cancel). Asynchronous cancellation may stop the thread anywhere,
// inside malloc too: the allocator's lock then stays taken for good, and the
// next allocation of that size, or the leak check at exit, waits for ever.
// A scan that fails at its first read cancels the reader just as it
// allocates its buffer, so the failure tests hung now and then.
//
// This test program defines pthread_setcanceltype for the libraries it
// loads (it is exported from the executable, which the dynamic linker
// searches first): a thread that asks for asynchronous cancellation gets
// deferred cancellation, and is stopped at its next cancellation point (the
// reader's write to its pipe) instead. The reader's buffer is still lost
// then; lsan.supp names that leak.

#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int* oldtype)
{
    using SetCancelType = int (*)(int, int*);
    static const auto real =
        reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (real == nullptr)
        return 0;
    return real(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
