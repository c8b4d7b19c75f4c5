#include "format/place_holding_output.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Spilled bytes are passed on in pieces of this size.
constexpr std::size_t kPassOnPiece = std::size_t{4} << 20;

} // namespace

void MemorySpillStore::Write(std::span<const std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void MemorySpillStore::Read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (offset > bytes_.size() || into.size() > bytes_.size() - offset) {
        throw std::out_of_range("reading past the end of the bytes set aside");
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
}

void PlaceHoldingOutput::Append(std::span<const std::uint8_t> bytes)
{
    if (open_.empty()) {
        next_.Append(bytes);
        return;
    }
    spill_.Write(bytes);
    spilled_ += bytes.size();
}

std::size_t PlaceHoldingOutput::Reserve()
{
    open_.push_back(Place{nextPlace_, spilled_, {}, false});
    return nextPlace_++;
}

void PlaceHoldingOutput::Fill(std::size_t place, std::span<const std::uint8_t> bytes)
{
    const auto found =
        std::find_if(open_.begin(), open_.end(), [place](const Place& open) { return open.number == place; });
    if (found == open_.end() || found->filled) {
        throw std::logic_error("filling a place that is not open");
    }
    found->bytes.assign(bytes.begin(), bytes.end());
    found->filled = true;
    PassOnFilledPlaces();
}

void PlaceHoldingOutput::PassOnFilledPlaces()
{
    while (!open_.empty() && open_.front().filled) {
        PassOnSpill(open_.front().spillOffset);
        next_.Append(open_.front().bytes);
        open_.pop_front();
    }
    if (open_.empty()) {
        PassOnSpill(spilled_);
    }
}

void PlaceHoldingOutput::PassOnSpill(std::uint64_t upTo)
{
    if (passedOn_ >= upTo) {
        return;
    }
    Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kPassOnPiece, upTo - passedOn_)));
    while (passedOn_ < upTo) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), upTo - passedOn_));
        const std::span<std::uint8_t> into(piece.data(), count);
        spill_.Read(passedOn_, into);
        next_.Append(into);
        passedOn_ += count;
    }
}
