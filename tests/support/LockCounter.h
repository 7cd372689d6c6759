#pragma once

// Replaces pthread_mutex_lock in the test binary that includes this (include
// it in exactly one of its source files) and counts the locks a thread takes
// while a CountLocks lives on it. std::mutex, the framework's critical
// sections and the framework's own std::mutex members all lock through it;
// the calls are passed on to the C library's function. What it does not see:
// attempts that never wait (trylock), timed locks, reader-writer locks,
// waits on atomics and condition variables, and the C library's own internal
// locks (allocation, which the allocation counter covers, and stdio).
#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local bool countingLocksOnThisThread = false;
thread_local long locksOnThisThread = 0;

struct CountLocks
{
    CountLocks() { locksOnThisThread = 0; countingLocksOnThisThread = true; }
    ~CountLocks() { countingLocksOnThisThread = false; }
    long count() const { return locksOnThisThread; }
};
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const Lock library = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countingLocksOnThisThread)
        ++locksOnThisThread;
    return library (mutex);
}
