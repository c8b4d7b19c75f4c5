#include "format/chunked_output_sink.h"

#include <algorithm>
#include <cstring>

void ChunkedOutputSink::Append(const std::uint8_t* data, std::size_t length)
{
    if (overflowed_) {
        return;
    }
    length_ += length;
    if (length_ > limit_) {
        overflowed_ = true;
        blocks_.clear();
        return;
    }
    while (length > 0) {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            blocks_.emplace_back().reserve(kBlockSize);
        }
        Bytes& block = blocks_.back();
        const size_t count = std::min(length, block.capacity() - block.size());
        block.insert(block.end(), data, data + count);
        data += count;
        length -= count;
    }
}

std::optional<Bytes> ChunkedOutputSink::Take(std::size_t spareCapacity)
{
    if (overflowed_) {
        return std::nullopt;
    }
    Bytes whole;
    whole.reserve(static_cast<size_t>(length_) + spareCapacity);
    for (Bytes& block : blocks_) {
        whole.insert(whole.end(), block.begin(), block.end());
        Bytes().swap(block);
    }
    blocks_.clear();
    length_ = 0;
    return whole;
}
