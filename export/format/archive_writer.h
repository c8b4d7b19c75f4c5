#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/status.h"
#include "format/compressed_output.h"
#include "format/file_set.h"
#include "format/parallel_gzip_writer.h"

// How far the compression has got: the bytes done and the bytes in all, on the
// calling thread; false asks it to stop.
using ArchiveProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The largest archive, record or container length the 32-bit fields can hold.
inline constexpr std::uint64_t kMaxArchiveLength = 0xFFFFFFFFu;

// Writes a file set archive into `output` as its entries arrive: one record
// per entry (record length, name length, name, a zero byte, data; lengths
// 32-bit little endian) in one gzip member deflated at level 6 with a 32 KiB
// window, its blocks compressed on `workers` threads (0: one per processor).
// The bytes do not depend on the number of workers nor on how the entries'
// bytes are cut into pieces (see ParallelGzipWriter), so an archive written
// here is byte for byte the one ArchiveFileSet makes of the same entries.
//
// Entries come in the archive's record order: ascending byte order of their
// names, each name once. An entry's bytes follow its Begin call through Write.
// Each call returns the writer's first failure from then on: kTooLarge when a
// record or the archive would pass `maxLength` (the 32-bit lengths' limit;
// tests pass less), kUnexpected for misuse (names out of order, more or fewer
// bytes than an entry's length) or a compressor failure, or what the output
// threw (StreamFailure).
class ArchiveWriter {
public:
    explicit ArchiveWriter(CompressedOutput& output, unsigned workers = 0,
                           std::uint64_t maxLength = kMaxArchiveLength);
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // An entry of `length` bytes.
    Status BeginEntry(std::string_view name, std::uint64_t length);
    // An entry whose length, and first `headerLength` bytes, are known only
    // once the rest has been written (a signed container, whose header signs
    // what follows it): EndEntryWithHeader gives them. Until then, the
    // archive's blocks that hold them wait (ParallelGzipWriter::PutLater).
    Status BeginEntryWithHeaderLater(std::string_view name, std::size_t headerLength);
    // The current entry's next bytes (after the header of an entry whose header comes later).
    Status Write(std::span<const std::uint8_t> bytes);
    Status EndEntryWithHeader(std::span<const std::uint8_t> header);
    // BeginEntry and Write in one.
    Status AddEntry(std::string_view name, std::span<const std::uint8_t> bytes);
    // Ends the archive; its length.
    Result<std::uint64_t> Finish();

private:
    enum class Entry { kNone, kKnownLength, kHeaderLater };

    template <typename Step>
    Status Guarded(Step&& step);
    Status Begin(std::string_view name);
    Status Misuse(std::string reason);
    Status TooLarge();

    std::optional<ParallelGzipWriter> compressor_;
    std::uint64_t limit_;
    std::optional<std::string> lastName_;
    Entry entry_ = Entry::kNone;
    std::uint64_t left_ = 0;    // bytes an entry of known length still needs
    std::uint64_t written_ = 0; // bytes of an entry whose header comes later, after the header
    std::size_t headerPart_ = 0;
    std::size_t headerLength_ = 0;
    Status failure_;
};

// The archive of a whole file set, in memory, in the set's order. Fails as
// ArchiveWriter does, or with kCancelled when `progress`, which hears of every
// few megabytes, asks to stop.
Result<Bytes> ArchiveFileSet(const FileSet& files, const ArchiveProgress& progress = {},
                             std::uint64_t maxLength = kMaxArchiveLength, unsigned workers = 0);

// The same, giving each entry's bytes back to the system slice by slice as
// they are compressed, so that a large entry and its compressed form are not
// held whole at once; the entries' bytes are undefined afterwards.
Result<Bytes> ArchiveFileSet(FileSet&& files, const ArchiveProgress& progress = {},
                             std::uint64_t maxLength = kMaxArchiveLength, unsigned workers = 0);
