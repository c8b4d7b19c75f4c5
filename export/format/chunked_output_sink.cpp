/*
 * Collects appended bytes in blocks of at most kBlockSize reserved bytes each, while a reserved
 * place gets a zero-filled block of its own that Fill later writes exactly once. length_ counts
 * every byte including places, and openPlaces_ counts places not yet filled. Overwrite and Reread
 * both walk the blocks covering a byte range through VisitRange. Take joins everything into one
 * buffer, and only once no place is open.
 */
#include "format/chunked_output_sink.h"

#include <algorithm>
#include <stdexcept>

void ChunkedOutputSink::Append(std::span<const std::uint8_t> bytes)
{
    length_ += bytes.size();
    while (!bytes.empty()) {
        // A new block starts when there is none, when the last one is a reserved place (so
        // appended bytes never land in a place's block, whose size Fill checks against), or when
        // the last block is full.
        if (blocks_.empty() || blocks_.back().open || blocks_.back().bytes.size() == blocks_.back().bytes.capacity()) {
            blocks_.emplace_back().bytes.reserve(kBlockSize);
        }
        Bytes& block = blocks_.back().bytes;
        const std::size_t count = std::min(bytes.size(), block.capacity() - block.size());
        block.insert(block.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        bytes = bytes.subspan(count);
    }
}

std::size_t ChunkedOutputSink::Reserve(std::size_t length)
{
    // The returned index stays valid for Fill because blocks are only removed by Take. Example:
    // after Append of 10 bytes (block 0), Reserve(5) returns 1, and the next Append starts block
    // 2.
    blocks_.push_back(Block{Bytes(length), true});
    ++openPlaces_;
    length_ += length;
    return blocks_.size() - 1;
}

void ChunkedOutputSink::Fill(std::size_t place, std::span<const std::uint8_t> bytes)
{
    // A place can be filled only once and only with its own length; a second Fill finds it no
    // longer open.
    if (place >= blocks_.size() || !blocks_[place].open || blocks_[place].bytes.size() != bytes.size()) {
        throw std::logic_error("filling a place that is not open, or with another length than its own");
    }
    std::copy(bytes.begin(), bytes.end(), blocks_[place].bytes.begin());
    blocks_[place].open = false;
    --openPlaces_;
}

template <typename Visit>
void ChunkedOutputSink::VisitRange(std::uint64_t offset, std::size_t length, Visit visit)
{
    // Written as a subtraction so that offset + length cannot overflow. Example: length_ 100,
    // offset 90, length 20 gives 20 > 10 and throws.
    if (offset > length_ || length > length_ - offset) {
        throw std::out_of_range("reaching bytes that were never written");
    }
    std::uint64_t blockStart = 0;
    for (Block& block : blocks_) {
        const std::uint64_t blockEnd = blockStart + block.bytes.size();
        // Intersects the range with this block. Example: blocks of 10, 5 and 8 bytes and range
        // offset 12, length 6: block 1 gives from 12 to 15 (stored +2, at 0, count 3), and block 2
        // gives from 15 to 18 (stored +0, at 3, count 3).
        const std::uint64_t from = std::max(offset, blockStart);
        const std::uint64_t to = std::min<std::uint64_t>(offset + length, blockEnd);
        if (from < to) {
            // An open place holds only zeros, so reading or overwriting it is refused.
            if (block.open) {
                throw std::logic_error("reaching into a place that is still open");
            }
            visit(block.bytes.data() + (from - blockStart), static_cast<std::size_t>(from - offset),
                  static_cast<std::size_t>(to - from));
        }
        blockStart = blockEnd;
    }
}

void ChunkedOutputSink::Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    VisitRange(offset, bytes.size(), [&](std::uint8_t* stored, std::size_t at, std::size_t count) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, stored);
    });
}

void ChunkedOutputSink::Reread(std::uint64_t offset, std::span<std::uint8_t> into)
{
    VisitRange(offset, into.size(), [&](const std::uint8_t* stored, std::size_t at, std::size_t count) {
        std::copy_n(stored, count, into.begin() + static_cast<std::ptrdiff_t>(at));
    });
}

Bytes ChunkedOutputSink::Take(std::size_t prefixRoom)
{
    if (openPlaces_ != 0) {
        throw std::logic_error("the output still has a place that was never filled");
    }
    Bytes whole;
    // Reserving the whole length up front means the inserts never reallocate; swapping each block
    // with an empty vector frees its memory right after it is copied.
    whole.reserve(static_cast<std::size_t>(length_) + prefixRoom);
    whole.resize(prefixRoom);
    for (Block& block : blocks_) {
        whole.insert(whole.end(), block.bytes.begin(), block.bytes.end());
        Bytes().swap(block.bytes);
    }
    blocks_.clear();
    length_ = 0;
    return whole;
}
