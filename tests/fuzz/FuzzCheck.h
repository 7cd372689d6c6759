#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant in a fuzz target: says which and stops, so that
// libFuzzer keeps the input as a crash reproducer.
#define FUZZ_CHECK(condition, ...)                                                   \
    do                                                                               \
    {                                                                                \
        if (! (condition))                                                           \
        {                                                                            \
            std::fprintf (stderr, "fuzz invariant broken: %s (%s:%d): ", #condition, \
                          __FILE__, __LINE__);                                       \
            std::fprintf (stderr, __VA_ARGS__);                                      \
            std::fprintf (stderr, "\n");                                             \
            std::abort();                                                            \
        }                                                                            \
    } while (false)
