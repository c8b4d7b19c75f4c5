#include "format/archive_reader.h"

#include <cryptopp/gzip.h>

#include <algorithm>
#include <array>
#include <exception>

#include "format/little_endian.h"

namespace {

// Compressed bytes go into the inflater in pieces this small: deflate expands
// at most about 1032 times, so one piece never gives more than about 4 MiB
// (kMaxPendingContent).
constexpr std::size_t kCompressedPiece = 4096;
static_assert(kCompressedPiece * 1032 + 2 * 32768 <= kMaxPendingContent);
// Decompressed content is taken out and parsed in pieces of this size.
constexpr std::size_t kContentPiece = 64 * 1024;
constexpr std::size_t kRecordHeaderLength = 8;

} // namespace

DecompressionAllowance DecompressionAllowance::ForInput(std::uint64_t inputLength)
{
    const std::uint64_t byRatio = inputLength > kMaxDecompressedLength / kMaxDecompressionRatio
                                      ? kMaxDecompressedLength
                                      : inputLength * kMaxDecompressionRatio;
    return DecompressionAllowance(std::min(kMaxDecompressedLength, std::max(kDecompressionFloor, byRatio)));
}

bool DecompressionAllowance::Take(std::uint64_t bytes)
{
    if (bytes > limit_ - used_) {
        return false;
    }
    used_ += bytes;
    return true;
}

std::string DecompressionAllowance::DescribeRefusal() const
{
    return "it decompresses to more than " + std::to_string(limit_) + " bytes, the limit for a file of its size (" +
           std::to_string(kMaxDecompressionRatio) + " times the file, at least " + std::to_string(kDecompressionFloor) +
           " and at most " + std::to_string(kMaxDecompressedLength) +
           " bytes); refused as a likely decompression bomb";
}

class FileSetArchiveStream::Parser {
public:
    Parser(ArchiveEntryReceiver& receiver, DecompressionAllowance& allowance)
        : receiver_(receiver), allowance_(allowance)
    {
    }

    bool Put(std::span<const std::uint8_t> compressed)
    {
        if (!error_.empty()) {
            return false;
        }
        try {
            while (!compressed.empty()) {
                const std::size_t piece = std::min(compressed.size(), kCompressedPiece);
                gunzip_.Put(compressed.data(), piece);
                compressed = compressed.subspan(piece);
                if (!Drain()) {
                    return false;
                }
            }
        } catch (const std::exception& e) {
            return Fail(std::string("not a valid gzip stream: ") + e.what());
        }
        return true;
    }

    bool Finish()
    {
        if (!error_.empty()) {
            return false;
        }
        try {
            gunzip_.MessageEnd();
            if (!Drain()) {
                return false;
            }
        } catch (const std::exception& e) {
            return Fail(std::string("not a valid gzip stream: ") + e.what());
        }
        if (!memberEnded_) {
            return Fail("not a valid gzip stream: it ends early");
        }
        if (state_ != State::Header || headerFill_ != 0) {
            const std::uint64_t left = contentLength_ - recordStart_;
            if (left < kRecordHeaderLength + 1) {
                return Fail(Where() + ": cut short (" + std::to_string(left) + " bytes left)");
            }
            return Fail(Where() + ": record length " + std::to_string(recordLength_) + " runs past the end (" +
                        std::to_string(left) + " bytes left)");
        }
        return true;
    }

    const std::string& Error() const { return error_; }
    std::uint64_t ContentLength() const { return contentLength_; }
    std::uint64_t EntryCount() const { return entries_; }
    std::uint64_t PeakPending() const { return peakPending_; }

private:
    enum class State { Header, Name, Terminator, Data };

    bool Fail(std::string reason)
    {
        if (error_.empty()) {
            error_ = std::move(reason);
            if (error_.empty()) {
                error_ = "refused";
            }
        }
        return false;
    }

    std::string Where() const
    {
        return "record " + std::to_string(entries_ + 1) + " at offset " + std::to_string(recordStart_);
    }

    // Takes out what the inflater has produced so far and parses it.
    bool Drain()
    {
        while (true) {
            const CryptoPP::lword pending = memberEnded_ ? 0 : gunzip_.MaxRetrievable();
            peakPending_ = std::max<std::uint64_t>(peakPending_, pending);
            const std::size_t available = static_cast<std::size_t>(std::min<CryptoPP::lword>(pending, piece_.size()));
            if (available > 0) {
                if (!allowance_.Take(available)) {
                    return Fail(allowance_.DescribeRefusal());
                }
                gunzip_.Get(piece_.data(), available);
                if (!Parse(std::span<const std::uint8_t>(piece_.data(), available))) {
                    return false;
                }
                continue;
            }
            // The member's content is the first message; whatever follows the
            // member's trailer is passed on after it.
            if (!memberEnded_ && gunzip_.NumberOfMessages() > 0) {
                memberEnded_ = true;
                gunzip_.GetNextMessage();
            }
            if (memberEnded_ && gunzip_.TotalBytesRetrievable() > 0) {
                return Fail(std::to_string(gunzip_.TotalBytesRetrievable()) + " bytes follow the gzip stream");
            }
            return true;
        }
    }

    bool Parse(std::span<const std::uint8_t> content)
    {
        while (!content.empty()) {
            std::size_t used = 0;
            switch (state_) {
            case State::Header:
                if (headerFill_ == 0) {
                    recordStart_ = contentLength_;
                }
                used = std::min(content.size(), kRecordHeaderLength - headerFill_);
                std::copy_n(content.begin(), used, header_.begin() + headerFill_);
                headerFill_ += used;
                if (headerFill_ == kRecordHeaderLength && !BeginRecord()) {
                    return false;
                }
                break;
            case State::Name:
                used = static_cast<std::size_t>(std::min<std::uint64_t>(content.size(), nameLength_ - name_.size()));
                name_.append(reinterpret_cast<const char*>(content.data()), used);
                if (name_.size() == nameLength_) {
                    state_ = State::Terminator;
                }
                break;
            case State::Terminator:
                used = 1;
                if (content[0] != 0) {
                    return Fail(Where() + ": no zero after the name");
                }
                if (!BeginEntry()) {
                    return false;
                }
                break;
            case State::Data:
                used = static_cast<std::size_t>(std::min<std::uint64_t>(content.size(), dataLeft_));
                if (!receiver_.EntryBytes(content.first(used), error_)) {
                    return Fail("entry \"" + name_ + "\" refused");
                }
                dataLeft_ -= used;
                if (dataLeft_ == 0 && !EndEntry()) {
                    return false;
                }
                break;
            }
            content = content.subspan(used);
            contentLength_ += used;
        }
        return true;
    }

    bool BeginRecord()
    {
        recordLength_ = LoadLittleEndian32(header_.data());
        nameLength_ = LoadLittleEndian32(header_.data() + 4);
        if (recordLength_ < kRecordHeaderLength + 1 + nameLength_) {
            return Fail(Where() + ": record length " + std::to_string(recordLength_) + " is less than 9 + name length " +
                        std::to_string(nameLength_));
        }
        if (nameLength_ > kMaxEntryNameLength) {
            return Fail(Where() + ": a name of " + std::to_string(nameLength_) + " bytes is longer than any path (" +
                        std::to_string(kMaxEntryNameLength) + " bytes)");
        }
        dataLeft_ = recordLength_ - kRecordHeaderLength - 1 - nameLength_;
        previousName_.swap(name_);
        name_.clear();
        state_ = nameLength_ == 0 ? State::Terminator : State::Name;
        return true;
    }

    bool BeginEntry()
    {
        if (entries_ > 0 && !(previousName_ < name_)) {
            return Fail(Where() + ": entry \"" + name_ + "\" is out of order or repeated after \"" + previousName_ +
                        "\"");
        }
        if (!receiver_.BeginEntry(name_, dataLeft_, error_)) {
            return Fail("entry \"" + name_ + "\" refused");
        }
        state_ = State::Data;
        return dataLeft_ > 0 || EndEntry();
    }

    bool EndEntry()
    {
        if (!receiver_.EndEntry(error_)) {
            return Fail("entry \"" + name_ + "\" refused");
        }
        ++entries_;
        headerFill_ = 0;
        state_ = State::Header;
        return true;
    }

    ArchiveEntryReceiver& receiver_;
    DecompressionAllowance& allowance_;
    CryptoPP::Gunzip gunzip_;
    std::array<std::uint8_t, kContentPiece> piece_{};
    bool memberEnded_ = false;
    std::uint64_t peakPending_ = 0;
    std::string error_;

    State state_ = State::Header;
    std::array<std::uint8_t, kRecordHeaderLength> header_{};
    std::size_t headerFill_ = 0;
    std::uint64_t recordStart_ = 0;
    std::uint64_t recordLength_ = 0;
    std::uint64_t nameLength_ = 0;
    std::uint64_t dataLeft_ = 0;
    std::string name_;
    std::string previousName_;
    std::uint64_t contentLength_ = 0;
    std::uint64_t entries_ = 0;
};

FileSetArchiveStream::FileSetArchiveStream(ArchiveEntryReceiver& receiver, DecompressionAllowance& allowance)
    : parser_(std::make_unique<Parser>(receiver, allowance))
{
}

FileSetArchiveStream::~FileSetArchiveStream() = default;

bool FileSetArchiveStream::Put(std::span<const std::uint8_t> compressed) { return parser_->Put(compressed); }
bool FileSetArchiveStream::Finish() { return parser_->Finish(); }
const std::string& FileSetArchiveStream::Error() const { return parser_->Error(); }
std::uint64_t FileSetArchiveStream::ContentLength() const { return parser_->ContentLength(); }
std::uint64_t FileSetArchiveStream::EntryCount() const { return parser_->EntryCount(); }
std::uint64_t FileSetArchiveStream::PeakPendingContent() const { return parser_->PeakPending(); }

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
    DecompressionAllowance allowance = DecompressionAllowance::ForInput(archive.size());
    if (!ReadFileSetArchive(archive, receiver, allowance, error)) {
        return std::nullopt;
    }
    return result;
}
