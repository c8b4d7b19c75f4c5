/*
 * Joins a gzip inflater and a record parser into one stream. Compressed bytes go to the inflater,
 * its output goes to the parser as its content consumer, and the parser hands entries to the
 * receiver. Both parts report into one shared ReadFailure, from which Error and Refused are read.
 * ReadFileSetArchive drives a stream over a whole buffer, and ExtractFileSetArchive collects every
 * entry into memory.
 */
#include "format/archive_reader.h"

#include <algorithm>

#include "format/archive_record_parser.h"
#include "format/gzip_member_inflater.h"
#include "format/read_failure.h"

// The two steps of reading an archive: inflating its gzip member, and parsing
// the records of what that gives.
class FileSetArchiveStream::Reader {
public:
    Reader(ArchiveEntryReceiver& receiver, DecompressionAllowance& allowance)
        : inflater_(allowance, failure_), records_(receiver, allowance, failure_)
    {
    }

    bool Put(std::span<const std::uint8_t> compressed) { return inflater_.Put(compressed, records_); }
    // The inflater's end checks (the trailer, and that nothing follows it) come first; the record
    // check runs only when they pass.
    bool Finish() { return inflater_.Finish(records_) && records_.Finish(); }

    // Declared before the two parts, so it is constructed before they take a reference to it.
    ReadFailure failure_;
    GzipMemberInflater inflater_;
    ArchiveRecordParser records_;
};

FileSetArchiveStream::FileSetArchiveStream(ArchiveEntryReceiver& receiver, DecompressionAllowance& allowance)
    : reader_(std::make_unique<Reader>(receiver, allowance))
{
}

FileSetArchiveStream::~FileSetArchiveStream() = default;

bool FileSetArchiveStream::Put(std::span<const std::uint8_t> compressed) { return reader_->Put(compressed); }
bool FileSetArchiveStream::Finish() { return reader_->Finish(); }
const std::string& FileSetArchiveStream::Error() const { return reader_->failure_.Reason(); }
bool FileSetArchiveStream::Refused() const { return reader_->failure_.Refused(); }
std::uint64_t FileSetArchiveStream::ContentLength() const { return reader_->records_.ContentLength(); }
std::uint64_t FileSetArchiveStream::EntryCount() const { return reader_->records_.EntryCount(); }
std::uint64_t FileSetArchiveStream::PeakPendingContent() const { return reader_->inflater_.PeakPending(); }

bool ReadFileSetArchive(std::span<const std::uint8_t> archive, ArchiveEntryReceiver& receiver,
                        DecompressionAllowance& allowance, std::string& error)
{
    FileSetArchiveStream stream(receiver, allowance);
    if (!stream.Put(archive) || !stream.Finish()) {
        error = stream.Error();
        return false;
    }
    return true;
}

namespace {

// Gathers every entry's data into one buffer.
class CollectingReceiver final : public ArchiveEntryReceiver {
public:
    explicit CollectingReceiver(ExtractedArchive& archive) : archive_(archive) {}

    bool BeginEntry(const std::string& name, std::uint64_t length, std::string&) override
    {
        // The offset is where the entry's bytes will start, since they are appended next and
        // entries arrive one at a time.
        archive_.entries.push_back({name, archive_.content.size(), static_cast<std::size_t>(length)});
        return true;
    }
    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string&) override
    {
        archive_.content.insert(archive_.content.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool EndEntry(std::string&) override { return true; }

private:
    ExtractedArchive& archive_;
};

} // namespace

std::optional<ExtractedArchive> ExtractFileSetArchive(std::span<const std::uint8_t> archive, std::string& error)
{
    ExtractedArchive result;
    CollectingReceiver receiver(result);
    // The allowance is sized from the compressed input's length, so how much may be decompressed
    // depends on the archive's size.
    DecompressionAllowance allowance = DecompressionAllowance::ForInput(archive.size());
    if (!ReadFileSetArchive(archive, receiver, allowance, error)) {
        return std::nullopt;
    }
    return result;
}
