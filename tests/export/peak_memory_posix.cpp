/*
 * Peak resident set from getrusage, kilobytes scaled to bytes; 0 on failure or under
 * AddressSanitizer.
 */
#include "tests/export/peak_memory.h"

#include <sys/resource.h>

std::uint64_t PeakResidentBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return 0;
#endif
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024; // Linux counts kilobytes
}
