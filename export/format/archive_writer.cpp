/*
 * Writes file set archives, in which each record is a 32-bit little-endian record length and name
 * length, the name, a zero and the data, fed through a compressor built on the caller's output.
 * ArchiveWriter checks that names strictly ascend, that each entry is complete before the next and
 * that neither record nor compressed output passes the limit. Its first failure, whether misuse,
 * size or exception, stays in failure_ and every later call returns it without writing. An entry's
 * length is given at its start, or its header part is reserved and filled in at its end.
 */
#include "format/archive_writer.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "files/page_release.h"
#include "format/chunked_output_sink.h"
#include "format/compressed_output.h"
#include "format/little_endian.h"

namespace {

// Record length and name length, then the name and its terminating zero.
constexpr std::uint64_t kRecordOverhead = 9;

// Progress is reported every this many bytes of input.
constexpr std::size_t kSliceSize = std::size_t{4} << 20;

std::array<std::uint8_t, 8> RecordHeader(std::uint64_t recordLength, std::size_t nameLength)
{
    std::array<std::uint8_t, 8> header{};
    StoreLittleEndian32(header.data(), static_cast<std::uint32_t>(recordLength));
    StoreLittleEndian32(header.data() + 4, static_cast<std::uint32_t>(nameLength));
    return header;
}

// std::string keeps a zero after its characters.
std::span<const std::uint8_t> NameWithItsZero(const std::string& name)
{
    return {reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1};
}

} // namespace

ArchiveWriter::ArchiveWriter(CompressedOutput& output, unsigned workers, std::uint64_t maxLength)
    : limit_(std::min(maxLength, kMaxArchiveLength))
{
    // Zero workers means the default count; an exception while building the compressor becomes
    // failure_ rather than escaping the constructor.
    failure_ = Guarded([&] { compressor_.emplace(output, workers == 0 ? DefaultCompressionWorkers() : workers); });
}

template <typename Step>
Status ArchiveWriter::Guarded(Step&& step)
{
    if (!failure_) {
        return failure_;
    }
    try {
        step();
        // The limit is checked on the compressed output after every step, so an archive that
        // compresses poorly is stopped as soon as it passes it.
        if (compressor_ && compressor_->OutputLength() > limit_) {
            failure_ = TooLarge();
        }
    } catch (...) {
        failure_ = StatusOfCurrentException("compressing the archive");
    }
    return failure_;
}

Status ArchiveWriter::Misuse(std::string reason)
{
    // Only the first failure is kept; a misuse after an earlier failure returns that earlier one.
    if (failure_) {
        failure_ = Status::Failure(FailureKind::kUnexpected, std::move(reason));
    }
    return failure_;
}

Status ArchiveWriter::TooLarge()
{
    return Status::Failure(FailureKind::kTooLarge,
                           "the archive would be larger than the 4 GiB its 32-bit lengths can describe");
}

Status ArchiveWriter::Begin(std::string_view name)
{
    if (!failure_) {
        return failure_;
    }
    // The previous entry is complete only when it was given a length and got all of it; a
    // header-later entry still waiting for EndEntryWithHeader counts as open.
    if (entry_ != Entry::kNone && !(entry_ == Entry::kKnownLength && left_ == 0)) {
        return Misuse("the archive's entry before \"" + std::string(name) + "\" did not get all its bytes");
    }
    if (lastName_ && !(*lastName_ < name)) {
        return Misuse("the archive's entry \"" + std::string(name) + "\" is out of order");
    }
    // Kept as a std::string so that NameWithItsZero can write its terminating zero, which a
    // string_view does not carry.
    lastName_ = std::string(name);
    return failure_;
}

Status ArchiveWriter::BeginEntry(std::string_view name, std::uint64_t length)
{
    if (Status begun = Begin(name); !begun) {
        return begun;
    }
    // Example: name "a.txt" with 100 bytes gives 9 + 5 + 100 = 114, checked before anything of the
    // record is written.
    const std::uint64_t record = kRecordOverhead + name.size() + length;
    if (record > limit_) {
        return failure_ = TooLarge();
    }
    entry_ = Entry::kKnownLength;
    left_ = length;
    return Guarded([&] {
        compressor_->Put(RecordHeader(record, name.size()));
        compressor_->Put(NameWithItsZero(*lastName_));
    });
}

Status ArchiveWriter::BeginEntryWithHeaderLater(std::string_view name, std::size_t headerLength)
{
    if (Status begun = Begin(name); !begun) {
        return begun;
    }
    if (kRecordOverhead + name.size() + headerLength > limit_) {
        return failure_ = TooLarge();
    }
    entry_ = Entry::kHeaderLater;
    written_ = 0;
    headerLength_ = headerLength;
    // The record's header, the name and the entry's header are filled in together at its end.
    return Guarded([&] { headerPart_ = compressor_->PutLater(kRecordOverhead + name.size() + headerLength); });
}

Status ArchiveWriter::Write(std::span<const std::uint8_t> bytes)
{
    if (!failure_) {
        return failure_;
    }
    if (entry_ == Entry::kKnownLength) {
        if (bytes.size() > left_) {
            return Misuse("the archive's entry \"" + *lastName_ + "\" got more bytes than its length");
        }
        left_ -= bytes.size();
    } else if (entry_ == Entry::kHeaderLater) {
        written_ += bytes.size();
        // The whole record is checked as data arrives, since its length is not known until the
        // end.
        if (kRecordOverhead + lastName_->size() + headerLength_ + written_ > limit_) {
            return failure_ = TooLarge();
        }
    } else {
        return Misuse("bytes were written to the archive outside an entry");
    }
    return Guarded([&] { compressor_->Put(bytes); });
}

Status ArchiveWriter::EndEntryWithHeader(std::span<const std::uint8_t> header)
{
    if (!failure_) {
        return failure_;
    }
    if (entry_ != Entry::kHeaderLater || header.size() != headerLength_) {
        return Misuse("the archive's entry got a header it did not leave room for");
    }
    entry_ = Entry::kKnownLength;
    left_ = 0;
    const std::string& name = *lastName_;
    Bytes start;
    start.reserve(kRecordOverhead + name.size() + header.size());
    // Example: a name of 5 bytes, a header of 16 and 1000 data bytes give a record length of 9 + 5
    // + 16 + 1000 = 1030.
    const auto record = RecordHeader(kRecordOverhead + name.size() + header.size() + written_, name.size());
    start.insert(start.end(), record.begin(), record.end());
    const auto nameBytes = NameWithItsZero(name);
    start.insert(start.end(), nameBytes.begin(), nameBytes.end());
    start.insert(start.end(), header.begin(), header.end());
    return Guarded([&] { compressor_->Fill(headerPart_, start); });
}

Status ArchiveWriter::AddEntry(std::string_view name, std::span<const std::uint8_t> bytes)
{
    if (Status begun = BeginEntry(name, bytes.size()); !begun) {
        return begun;
    }
    return Write(bytes);
}

Result<std::uint64_t> ArchiveWriter::Finish()
{
    // failure_ being true means no failure so far; only then is an open last entry reported as
    // misuse.
    if (failure_ && entry_ != Entry::kNone && !(entry_ == Entry::kKnownLength && left_ == 0)) {
        return Misuse("the archive's last entry did not get all its bytes");
    }
    if (Status finished = Guarded([&] { compressor_->Finish(); }); !finished) {
        return finished;
    }
    return compressor_->OutputLength();
}

namespace {

// Files is FileSet (whose entries are given back to the system as they are
// compressed, slice by slice) or const FileSet.
template <typename Files>
Result<Bytes> Archive(Files& files, const ArchiveProgress& progress, std::uint64_t maxLength, unsigned workers)
{
    std::uint64_t total = 0;
    // A first pass totals the records' lengths so progress can be given as a share of the whole.
    for (const auto& [name, data] : files) {
        total += kRecordOverhead + name.size() + data.size();
    }
    ChunkedOutputSink sink;
    ArchiveWriter writer(sink, workers, maxLength);
    std::uint64_t done = 0;
    for (auto& [name, data] : files) {
        if (Status begun = writer.BeginEntry(name, data.size()); !begun) {
            return begun;
        }
        done += kRecordOverhead + name.size();
        for (std::size_t offset = 0; offset < data.size(); offset += kSliceSize) {
            const std::size_t count = std::min(kSliceSize, data.size() - offset);
            if (Status written = writer.Write(std::span(data).subspan(offset, count)); !written) {
                return written;
            }
            // For a set given by rvalue, each slice's pages are handed back to the system once
            // compressed, and the entry's data is freed after its last slice.
            if constexpr (!std::is_const_v<Files>) {
                ReleaseConsumedPages(data.data() + offset, count);
            }
            done += count;
            // Progress comes after each slice: 10 MiB of data gives three calls, after 4, 4 and 2
            // MiB; an entry with no data gives none.
            if (progress && !progress(done, total)) {
                return Status::Failure(FailureKind::kCancelled, "compressing the archive was cancelled");
            }
        }
        if constexpr (!std::is_const_v<Files>) {
            Bytes().swap(data);
        }
    }
    const Result<std::uint64_t> length = writer.Finish();
    if (!length) {
        return length.Status();
    }
    if (progress && !progress(total, total)) {
        return Status::Failure(FailureKind::kCancelled, "compressing the archive was cancelled");
    }
    try {
        return sink.Take();
    } catch (...) {
        return StatusOfCurrentException("compressing the archive");
    }
}

} // namespace

Result<Bytes> ArchiveFileSet(const FileSet& files, const ArchiveProgress& progress, std::uint64_t maxLength,
                             unsigned workers)
{
    return Archive(files, progress, maxLength, workers);
}

Result<Bytes> ArchiveFileSet(FileSet&& files, const ArchiveProgress& progress, std::uint64_t maxLength,
                             unsigned workers)
{
    // files is a named rvalue reference, so Files is deduced as non-const FileSet and the entries
    // already archived are left with empty data.
    return Archive(files, progress, maxLength, workers);
}
