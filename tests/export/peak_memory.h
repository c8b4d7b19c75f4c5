#pragma once

#include <cstdint>

// The most memory this process has held at once so far (its peak resident
// set), in bytes; 0 where the system does not tell, and under
// AddressSanitizer, whose quarantine keeps freed memory resident.
std::uint64_t PeakResidentBytes();
