#pragma once

#include <cstdint>
#include <string>

// The operating system's own words for why a call failed, so that a user reads
// "Access is denied." or "There is not enough space on the disk." rather than
// a number. Error codes are GetLastError's on Windows and errno's elsewhere.

// The calling thread's last error code; 0 when none was set.
std::uint32_t LastSystemError();

// Forgets the calling thread's last error, so that a later LastSystemError()
// tells whether the calls in between failed for a system reason.
void ClearLastSystemError();

// The system's text for `code` in UTF-8, without its closing line break; empty for 0.
std::string SystemErrorText(std::uint32_t code);
