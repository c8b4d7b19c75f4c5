#pragma once

#include <cstdio>
#include <cstdlib>

// A property a fuzz target states about the code under test: when it does not
// hold, the input is a finding (libFuzzer saves it; the corpus replay fails).
#define FUZZ_EXPECT(condition)                                                                  \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)
