#pragma once

#include <cstdint>
#include <vector>

// A file's or an archive's bytes.
using Bytes = std::vector<std::uint8_t>;
