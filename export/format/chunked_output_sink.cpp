#include "format/chunked_output_sink.h"

#include <algorithm>
#include <stdexcept>

void ChunkedOutputSink::Append(std::span<const std::uint8_t> bytes)
{
    length_ += bytes.size();
    while (!bytes.empty()) {
        if (blocks_.empty() || blocks_.back().open || blocks_.back().bytes.size() == blocks_.back().bytes.capacity()) {
            blocks_.emplace_back().bytes.reserve(kBlockSize);
        }
        Bytes& block = blocks_.back().bytes;
        const std::size_t count = std::min(bytes.size(), block.capacity() - block.size());
        block.insert(block.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        bytes = bytes.subspan(count);
    }
}

std::size_t ChunkedOutputSink::Reserve()
{
    blocks_.push_back(Block{{}, true});
    ++openPlaces_;
    return blocks_.size() - 1;
}

void ChunkedOutputSink::Fill(std::size_t place, std::span<const std::uint8_t> bytes)
{
    if (place >= blocks_.size() || !blocks_[place].open) {
        throw std::logic_error("filling a place that is not open");
    }
    blocks_[place].bytes.assign(bytes.begin(), bytes.end());
    blocks_[place].open = false;
    --openPlaces_;
    length_ += bytes.size();
}

void ChunkedOutputSink::Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (offset > length_ || bytes.size() > length_ - offset) {
        throw std::out_of_range("overwriting bytes that were never written");
    }
    std::uint64_t blockStart = 0;
    for (Block& block : blocks_) {
        const std::uint64_t blockEnd = blockStart + block.bytes.size();
        const std::uint64_t from = std::max(offset, blockStart);
        const std::uint64_t to = std::min<std::uint64_t>(offset + bytes.size(), blockEnd);
        if (from < to) {
            if (block.open) {
                throw std::logic_error("overwriting a place that is still open");
            }
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from - offset), to - from,
                        block.bytes.begin() + static_cast<std::ptrdiff_t>(from - blockStart));
        }
        blockStart = blockEnd;
    }
}

Bytes ChunkedOutputSink::Take(std::size_t prefixRoom)
{
    if (openPlaces_ != 0) {
        throw std::logic_error("the output still has a place that was never filled");
    }
    Bytes whole;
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
