#pragma once

#include <cstdint>
#include <string>

// What reading a received file may decompress, in bytes, over all the archives
// in it (nested payloads draw from the same allowance): at most kMaxDecompressionRatio
// times the file's size, but never less than kDecompressionFloor (small files
// of very repetitive text are fine) and never more than kMaxDecompressedLength.
// Real machines compress 3 to 20 times; a gzip stream of zeros about 1000 times.
inline constexpr std::uint64_t kMaxDecompressionRatio = 100;
inline constexpr std::uint64_t kDecompressionFloor = std::uint64_t{64} << 20;      // 64 MiB
inline constexpr std::uint64_t kMaxDecompressedLength = std::uint64_t{16} << 30;   // 16 GiB
// The longest entry name read: a Windows path of 32,767 UTF-16 units is at
// most three UTF-8 bytes each.
inline constexpr std::uint64_t kMaxEntryNameLength = 32767 * 3;
// The most entries read from one file, over all the archives in it, and the
// most bytes their names may take together. A real machine has a few hundred
// entries with names of some tens of bytes; a small file of millions of empty
// entries would otherwise keep a reader busy for minutes and make as many files.
inline constexpr std::uint64_t kMaxEntriesPerFile = 100'000;
inline constexpr std::uint64_t kMaxEntryNameBytesPerFile = std::uint64_t{16} << 20; // 16 MiB

// The most decompressed content a reader holds at once, waiting to be parsed.
inline constexpr std::uint64_t kMaxPendingContent = std::uint64_t{5} << 20; // 5 MiB

// What reading one received file may cost: the bytes its archives decompress
// to, and the number of their entries and the length of their names.
class DecompressionAllowance {
public:
    explicit DecompressionAllowance(std::uint64_t limit) : limit_(limit) {}

    // The allowance for a file of `inputLength` bytes, by the rule above.
    static DecompressionAllowance ForInput(std::uint64_t inputLength);

    // Counts `bytes` more; false (and nothing counted) when that exceeds the limit.
    bool Take(std::uint64_t bytes);
    // Counts one more entry with a name of `nameLength` bytes; false (and
    // nothing counted) when that exceeds kMaxEntriesPerFile or kMaxEntryNameBytesPerFile.
    bool TakeEntry(std::uint64_t nameLength);

    [[nodiscard]] std::uint64_t Limit() const { return limit_; }
    [[nodiscard]] std::uint64_t Used() const { return used_; }
    [[nodiscard]] std::uint64_t Entries() const { return entries_; }

    // Says why reading stopped, with the limit and how it is made.
    [[nodiscard]] std::string DescribeRefusal() const;
    // Says why reading stopped at an entry, with the limits.
    [[nodiscard]] std::string DescribeEntryRefusal() const;

private:
    std::uint64_t limit_;
    std::uint64_t used_ = 0;
    std::uint64_t entries_ = 0;
    std::uint64_t nameBytes_ = 0;
};
