#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "format/archive_entry_receiver.h"
#include "format/decompression_allowance.h"
#include "format/gzip_member_inflater.h"
#include "format/read_failure.h"

// Parses an archive's decompressed content into its records as it arrives, in
// pieces of any size, strictly: records that exactly fill the content, each
// with a zero after its name, names in ascending byte order and each once,
// entries and names within the file's allowance. Holds one record header and
// one name (and the name before it) at a time; the data goes straight on to
// the receiver.
class ArchiveRecordParser final : public ContentConsumer {
public:
    ArchiveRecordParser(ArchiveEntryReceiver& receiver, DecompressionAllowance& allowance, ReadFailure& failure);

    bool Content(std::span<const std::uint8_t> content) override;
    // The content is complete: checks that the last record is whole.
    bool Finish();

    [[nodiscard]] std::uint64_t ContentLength() const { return contentLength_; }
    [[nodiscard]] std::uint64_t EntryCount() const { return entries_; }

private:
    enum class State { Header, Name, Terminator, Data };
    static constexpr std::size_t kRecordHeaderLength = 8;

    // Each takes what it needs of `content` for the part of the record it
    // reads and says how much in `used`; false stops parsing.
    bool TakeHeader(std::span<const std::uint8_t> content, std::size_t& used);
    bool TakeName(std::span<const std::uint8_t> content, std::size_t& used);
    bool TakeTerminator(std::span<const std::uint8_t> content, std::size_t& used);
    bool TakeData(std::span<const std::uint8_t> content, std::size_t& used);

    // The record's lengths are read: checks them against each other and the allowance.
    bool BeginRecord();
    // The name is read: checks its order and hands the entry to the receiver.
    bool BeginEntry();
    bool EndEntry();

    // The receiver refused the entry: its reason, or a plain one when it gave none.
    bool ReceiverRefused();
    // "record N at offset O", for the reasons.
    [[nodiscard]] std::string Where() const;

    ArchiveEntryReceiver& receiver_;
    DecompressionAllowance& allowance_;
    ReadFailure& failure_;
    std::string receiverError_;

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
