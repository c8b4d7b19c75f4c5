/*
 * Parses decompressed content as a state machine that goes header, name, terminating zero, then
 * data for each record, keeping partial headers and names across pieces. Content hands each piece
 * to the step for the current state, which reports how many bytes it used; the loop moves past
 * them and adds them to the running content length. Header lengths are checked and charged to the
 * allowance, each name is compared with the one before, and the receiver hears each entry begin,
 * get its bytes and end. Any failure goes into the shared ReadFailure and stops parsing.
 */
#include "format/archive_record_parser.h"

#include <algorithm>

#include "format/little_endian.h"

ArchiveRecordParser::ArchiveRecordParser(ArchiveEntryReceiver& receiver, DecompressionAllowance& allowance,
                                         ReadFailure& failure)
    : receiver_(receiver), allowance_(allowance), failure_(failure)
{
}

bool ArchiveRecordParser::Content(std::span<const std::uint8_t> content)
{
    while (!content.empty()) {
        std::size_t used = 0;
        bool going = false;
        switch (state_) {
        case State::Header:
            going = TakeHeader(content, used);
            break;
        case State::Name:
            going = TakeName(content, used);
            break;
        case State::Terminator:
            going = TakeTerminator(content, used);
            break;
        case State::Data:
            going = TakeData(content, used);
            break;
        }
        if (!going) {
            return false;
        }
        content = content.subspan(used);
        contentLength_ += used;
    }
    return true;
}

bool ArchiveRecordParser::Finish()
{
    if (failure_.Failed()) {
        return false;
    }
    // A clean end falls between records, with no header byte taken.
    if (state_ == State::Header && headerFill_ == 0) {
        return true;
    }
    const std::uint64_t left = contentLength_ - recordStart_;
    // Fewer than 9 bytes since the record began cannot hold even a header and its zero; more means
    // the record's declared length runs past the content.
    if (left < kRecordHeaderLength + 1) {
        return failure_.Fail(Where() + ": cut short (" + std::to_string(left) + " bytes left)");
    }
    return failure_.Fail(Where() + ": record length " + std::to_string(recordLength_) + " runs past the end (" +
                         std::to_string(left) + " bytes left)");
}

bool ArchiveRecordParser::TakeHeader(std::span<const std::uint8_t> content, std::size_t& used)
{
    if (headerFill_ == 0) {
        recordStart_ = contentLength_;
    }
    // A header may arrive split over pieces: 3 bytes and then 10 fill 3 and then take the
    // remaining 5, and only the second call begins the record.
    used = std::min(content.size(), kRecordHeaderLength - headerFill_);
    std::copy_n(content.begin(), used, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
    headerFill_ += used;
    return headerFill_ < kRecordHeaderLength || BeginRecord();
}

bool ArchiveRecordParser::TakeName(std::span<const std::uint8_t> content, std::size_t& used)
{
    used = static_cast<std::size_t>(std::min<std::uint64_t>(content.size(), nameLength_ - name_.size()));
    name_.append(reinterpret_cast<const char*>(content.data()), used);
    if (name_.size() == nameLength_) {
        state_ = State::Terminator;
    }
    return true;
}

bool ArchiveRecordParser::TakeTerminator(std::span<const std::uint8_t> content, std::size_t& used)
{
    used = 1;
    if (content[0] != 0) {
        return failure_.Fail(Where() + ": no zero after the name");
    }
    return BeginEntry();
}

bool ArchiveRecordParser::TakeData(std::span<const std::uint8_t> content, std::size_t& used)
{
    used = static_cast<std::size_t>(std::min<std::uint64_t>(content.size(), dataLeft_));
    if (!receiver_.EntryBytes(content.first(used), receiverError_)) {
        return ReceiverRefused();
    }
    dataLeft_ -= used;
    return dataLeft_ > 0 || EndEntry();
}

bool ArchiveRecordParser::BeginRecord()
{
    recordLength_ = LoadLittleEndian32(header_.data());
    nameLength_ = LoadLittleEndian32(header_.data() + 4);
    // The lengths are 32-bit values held in 64 bits, so the sum cannot overflow. Example: record
    // length 20 with name length 5 passes (14 needed) and leaves 20 - 8 - 1 - 5 = 6 data bytes.
    if (recordLength_ < kRecordHeaderLength + 1 + nameLength_) {
        return failure_.Fail(Where() + ": record length " + std::to_string(recordLength_) +
                             " is less than 9 + name length " + std::to_string(nameLength_));
    }
    if (nameLength_ > kMaxEntryNameLength) {
        return failure_.Fail(Where() + ": a name of " + std::to_string(nameLength_) +
                             " bytes is longer than any path (" + std::to_string(kMaxEntryNameLength) + " bytes)");
    }
    if (!allowance_.TakeEntry(nameLength_)) {
        return failure_.Refuse(Where() + ": " + allowance_.DescribeEntryRefusal());
    }
    dataLeft_ = recordLength_ - kRecordHeaderLength - 1 - nameLength_;
    // The finished name becomes the previous one for the order check in BeginEntry; a zero-length
    // name goes straight to its terminator.
    previousName_.swap(name_);
    name_.clear();
    state_ = nameLength_ == 0 ? State::Terminator : State::Name;
    return true;
}

bool ArchiveRecordParser::BeginEntry()
{
    // The first entry has nothing to follow; later names must be strictly greater, which also
    // rules out repeats.
    if (entries_ > 0 && !(previousName_ < name_)) {
        return failure_.Fail(Where() + ": entry \"" + name_ + "\" is out of order or repeated after \"" +
                             previousName_ + "\"");
    }
    if (!receiver_.BeginEntry(name_, dataLeft_, receiverError_)) {
        return ReceiverRefused();
    }
    state_ = State::Data;
    // An entry with no data ends at once, so TakeData never sees zero bytes left.
    return dataLeft_ > 0 || EndEntry();
}

bool ArchiveRecordParser::EndEntry()
{
    if (!receiver_.EndEntry(receiverError_)) {
        return ReceiverRefused();
    }
    ++entries_;
    headerFill_ = 0;
    state_ = State::Header;
    return true;
}

bool ArchiveRecordParser::ReceiverRefused()
{
    return failure_.Fail(!receiverError_.empty() ? receiverError_ : "entry \"" + name_ + "\" refused");
}

std::string ArchiveRecordParser::Where() const
{
    return "record " + std::to_string(entries_ + 1) + " at offset " + std::to_string(recordStart_);
}
