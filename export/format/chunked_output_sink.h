#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/compressed_output.h"
#include "format/file_set.h"

// Collects a compressor's output in memory, in blocks, so that a large archive
// grows without being copied into ever larger buffers. Keeps places open: a
// reserved place is an empty block of its own until it is filled.
class ChunkedOutputSink final : public CompressedOutput {
public:
    ChunkedOutputSink() = default;

    void Append(std::span<const std::uint8_t> bytes) override;
    std::size_t Reserve() override;
    void Fill(std::size_t place, std::span<const std::uint8_t> bytes) override;
    void Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;

    // The bytes so far, filled places included.
    [[nodiscard]] std::uint64_t Length() const noexcept { return length_; }

    // The output as one buffer, after `prefixRoom` zero bytes of room (where a
    // container's header goes). Each block is given back as soon as it is
    // copied, so the join holds the output once plus one block. Leaves the
    // sink empty. Throws std::logic_error while a place is still open.
    Bytes Take(std::size_t prefixRoom = 0);

private:
    static constexpr std::size_t kBlockSize = std::size_t{4} << 20;

    struct Block {
        Bytes bytes;
        bool open = false; // a reserved place not filled yet
    };

    std::uint64_t length_ = 0;
    std::size_t openPlaces_ = 0;
    std::vector<Block> blocks_;
};
