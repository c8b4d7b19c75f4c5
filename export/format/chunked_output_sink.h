#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "format/file_set.h"

// Collects a compressor's output in blocks, so that a large archive grows
// without being copied into ever larger buffers, and stops keeping it once it
// passes a length limit.
class ChunkedOutputSink {
public:
    explicit ChunkedOutputSink(std::uint64_t limit) : limit_(limit) {}

    void Append(const std::uint8_t* data, std::size_t length);

    [[nodiscard]] bool Overflowed() const noexcept { return overflowed_; }
    [[nodiscard]] std::uint64_t Length() const noexcept { return length_; }

    // The output as one block with `spareCapacity` bytes of room after it;
    // empty after an overflow. Each block is given back as soon as it is
    // copied, so the join holds the output once plus one block. Leaves the sink empty.
    std::optional<Bytes> Take(std::size_t spareCapacity = 0);

private:
    static constexpr std::size_t kBlockSize = std::size_t{4} << 20;

    std::uint64_t limit_;
    std::uint64_t length_ = 0;
    bool overflowed_ = false;
    std::vector<Bytes> blocks_;
};
