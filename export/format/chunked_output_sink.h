#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/compressed_output.h"
#include "format/file_set.h"

// Collects a compressor's output in memory, in blocks, so that a large archive
// grows without being copied into ever larger buffers. Keeps places open: a
// reserved place is a block of its own until it is filled.
class ChunkedOutputSink final : public RereadableOutput {
public:
    ChunkedOutputSink() = default;

    void Append(std::span<const std::uint8_t> bytes) override;
    std::size_t Reserve(std::size_t length) override;
    void Fill(std::size_t place, std::span<const std::uint8_t> bytes) override;
    void Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;

    // The bytes so far, places included.
    [[nodiscard]] std::uint64_t Length() const noexcept override { return length_; }
    // Throws std::logic_error for a place still open, std::out_of_range past the end.
    void Reread(std::uint64_t offset, std::span<std::uint8_t> into) override;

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

    // Calls visit(stored bytes, offset within the range, count) for each
    // block's share of the range; throws when it is not all written and filled.
    template <typename Visit>
    void VisitRange(std::uint64_t offset, std::size_t length, Visit visit);

    std::uint64_t length_ = 0;
    std::size_t openPlaces_ = 0;
    std::vector<Block> blocks_;
};
