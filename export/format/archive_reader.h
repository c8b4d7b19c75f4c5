#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/archive_entry_receiver.h"
#include "format/decompression_allowance.h"
#include "format/file_set.h"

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
