/*
 * Writes the stream into the destination as it comes, leaving zeroed room for each reserved place,
 * and gives inOrder_ the bytes only up to the first place not yet filled. Append passes bytes
 * straight on while no place is open. Reserve queues a place in stream order. Fill overwrites the
 * room, drops filled places from the front of that queue, and PassOn reads back from the
 * destination everything from passedOn_ to the next open place, or to the end.
 */
#include "format/place_holding_output.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "format/file_set.h"

namespace {

// Bytes read back are passed on in pieces of this size.
constexpr std::size_t kPassOnPiece = std::size_t{4} << 20;

} // namespace

PlaceHoldingOutput::PlaceHoldingOutput(RereadableOutput& destination, CompressedOutput& inOrder)
    : destination_(destination), inOrder_(inOrder), passedOn_(destination.Length())
{
}

void PlaceHoldingOutput::Append(std::span<const std::uint8_t> bytes)
{
    destination_.Append(bytes);
    if (open_.empty()) {
        inOrder_.Append(bytes);
        passedOn_ += bytes.size();
    }
}

std::size_t PlaceHoldingOutput::Reserve(std::size_t length)
{
    // The place's offset is the destination's end before its room is appended, which is where Fill
    // later overwrites it.
    open_.push_back(Place{nextPlace_, destination_.Length(), length, false});
    static constexpr std::array<std::uint8_t, 4096> kRoom{};
    // The zero room goes out in pieces of at most 4096 bytes: a place of 10000 bytes appends 4096,
    // 4096 and then 1808.
    for (std::size_t left = length; left > 0;) {
        const std::size_t count = std::min(left, kRoom.size());
        destination_.Append(std::span<const std::uint8_t>(kRoom.data(), count));
        left -= count;
    }
    return nextPlace_++;
}

void PlaceHoldingOutput::Fill(std::size_t place, std::span<const std::uint8_t> bytes)
{
    const auto found =
        std::find_if(open_.begin(), open_.end(), [place](const Place& open) { return open.number == place; });
    // A place already popped from open_ is no longer found, so filling it a second time throws as
    // well.
    if (found == open_.end() || found->filled || found->length != bytes.size()) {
        throw std::logic_error("filling a place that is not open, or with another length than its own");
    }
    destination_.Overwrite(found->offset, bytes);
    found->filled = true;
    // Only a filled prefix is dropped: a filled place behind an unfilled one stays in the queue,
    // and so do its bytes, which are not passed on yet.
    while (!open_.empty() && open_.front().filled) {
        open_.pop_front();
    }
    // With places at offsets 100 and 300, filling the second one first passes nothing on, since
    // passedOn_ is already 100. Filling the first one then pops both places and passes on
    // everything up to the destination's end.
    PassOn(open_.empty() ? destination_.Length() : open_.front().offset);
}

void PlaceHoldingOutput::PassOn(std::uint64_t upTo)
{
    if (passedOn_ >= upTo) {
        return;
    }
    // One buffer, the smaller of 4 MiB and what is left to pass on, is reused for every piece.
    Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kPassOnPiece, upTo - passedOn_)));
    while (passedOn_ < upTo) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), upTo - passedOn_));
        const std::span<std::uint8_t> into(piece.data(), count);
        destination_.Reread(passedOn_, into);
        inOrder_.Append(into);
        passedOn_ += count;
        reread_ += count;
    }
}
