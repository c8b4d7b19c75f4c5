#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/file_set.h"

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

// Hears an archive's entries as they are decompressed, one after the other.
// Every method may refuse (false, with the reason in `error`), which stops reading.
class ArchiveEntryReceiver {
public:
    virtual ~ArchiveEntryReceiver() = default;
    // An entry begins; its name is in order after the previous one and its data
    // is `length` bytes long, which arrive in pieces through EntryBytes.
    virtual bool BeginEntry(const std::string& name, std::uint64_t length, std::string& error) = 0;
    virtual bool EntryBytes(std::span<const std::uint8_t> bytes, std::string& error) = 0;
    virtual bool EndEntry(std::string& error) = 0;
};

// Reads a file set archive as its compressed bytes arrive, strictly: one gzip
// member with nothing after it, records that exactly fill the content, each
// with a zero after its name, names in ascending byte order and each once.
// Holds no more than a fixed amount (one piece of decompressed content and one
// entry name) however large the entries are. Entries reach the receiver before
// the end is checked: the archive is good only when Finish returns true.
class FileSetArchiveStream {
public:
    FileSetArchiveStream(ArchiveEntryReceiver& receiver, DecompressionAllowance& allowance);
    ~FileSetArchiveStream();
    FileSetArchiveStream(const FileSetArchiveStream&) = delete;
    FileSetArchiveStream& operator=(const FileSetArchiveStream&) = delete;

    // Takes the next compressed bytes; false once the archive is found bad.
    bool Put(std::span<const std::uint8_t> compressed);
    // The compressed bytes are complete: checks the gzip trailer, that nothing
    // follows it and that the last record is whole.
    bool Finish();

    [[nodiscard]] const std::string& Error() const;
    // True when reading stopped because the allowance ran out (a likely
    // bomb) rather than because the archive is malformed.
    [[nodiscard]] bool Refused() const;
    [[nodiscard]] std::uint64_t ContentLength() const;
    [[nodiscard]] std::uint64_t EntryCount() const;
    // The most decompressed content held at once so far (at most kMaxPendingContent).
    [[nodiscard]] std::uint64_t PeakPendingContent() const;

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

// The whole archive through a stream; empty, with the reason in `error`, when it is bad.
bool ReadFileSetArchive(std::span<const std::uint8_t> archive, ArchiveEntryReceiver& receiver,
                        DecompressionAllowance& allowance, std::string& error);

// An archive's records as stored, pointing into its uncompressed content.
struct ArchiveEntry {
    std::string name;
    std::size_t offset = 0; // of the data within `content`
    std::size_t length = 0;
};

struct ExtractedArchive {
    Bytes content;
    std::vector<ArchiveEntry> entries;

    [[nodiscard]] std::span<const std::uint8_t> DataOf(const ArchiveEntry& entry) const
    {
        return std::span<const std::uint8_t>(content).subspan(entry.offset, entry.length);
    }
};

// The whole archive in memory, by the same rules, for archives this program
// wrote itself or small ones (within the allowance for the archive's size).
// Empty, with the reason in `error`, otherwise.
std::optional<ExtractedArchive> ExtractFileSetArchive(std::span<const std::uint8_t> archive, std::string& error);
