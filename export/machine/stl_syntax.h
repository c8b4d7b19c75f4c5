#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// What every reader of STL files agrees on: how a file's kind is told from
// its first bytes and size, the blanks and keywords of an ASCII STL, and how
// its numbers read. The check and the readers that measure or draw the
// geometry must take a file the same way.

inline constexpr std::size_t kStlHeaderSize = 84; // a binary STL's 80-byte header and its 32-bit facet count
inline constexpr std::size_t kStlRecordSize = 50; // one binary facet: a normal, three corners, two spare bytes

enum class StlFormat { kBinary, kAscii, kNeither };

// The facet count of a binary header: the 32-bit little-endian number after
// its first 80 bytes. `start` holds at least kStlHeaderSize bytes.
std::uint32_t BinaryStlFacetCount(std::string_view start);

// The kind of a file of `size` bytes from its first bytes (kStlHeaderSize of
// them, or all when the file is shorter). Many binary files begin their header
// with "solid" too: a size of exactly 84 + 50 x the header's count (at least
// one facet) decides for binary; otherwise "solid" after blanks means ASCII.
StlFormat DecideStlFormat(std::string_view start, std::uint64_t size);

// The white space that separates an ASCII STL's words.
bool IsStlBlank(std::uint8_t c);

// Whether `word` is `lowerKeyword`, in any case.
bool IsStlKeyword(std::string_view word, std::string_view lowerKeyword);

// A whole word as a number; empty when it is not one. A number too small to
// represent reads as zero (it is finite), one too large as infinite.
std::optional<double> ParseStlNumber(std::string_view word);
