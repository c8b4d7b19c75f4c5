#pragma once

#include <cstdint>

// The release years of Torla Quilra, the maker's editor product, that this
// system looks for; its per-release folders and registry keys carry the year.

// The first release; nothing older is ever looked for.
inline constexpr std::int32_t kFirstQuilraRelease = 2022;

// The newest release whose installation the editor host program looks for at
// start-up (its installation, newest first, down to the first release).
inline constexpr std::int32_t kLastQuilraRelease = 2029;

// The newest release whose per-user machine folder can be the machine
// directory (newest first, down to the first release).
inline constexpr std::int32_t kNewestMachineFolderRelease = 2026;

static_assert(kFirstQuilraRelease <= kNewestMachineFolderRelease && kNewestMachineFolderRelease <= kLastQuilraRelease);
