#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "format/compressed_output.h"

// Writes a stream with open places straight into `destination` (a file being
// written), room left for each place and filled in with Overwrite, and gives
// `inOrder` (a signature being made) the same bytes in stream order: as they
// come while no place is open, and once the places before them are filled,
// read back from the destination. So what follows a place is neither held in
// memory nor written twice; it is read once more, when the place is filled.
class PlaceHoldingOutput final : public CompressedOutput {
public:
    // The stream starts at the destination's present end.
    PlaceHoldingOutput(RereadableOutput& destination, CompressedOutput& inOrder);

    void Append(std::span<const std::uint8_t> bytes) override;
    std::size_t Reserve(std::size_t length) override;
    void Fill(std::size_t place, std::span<const std::uint8_t> bytes) override;

    // True once every place has been filled and everything passed on.
    [[nodiscard]] bool Complete() const noexcept { return open_.empty(); }
    // Bytes read back from the destination, for the curious (the benchmark).
    [[nodiscard]] std::uint64_t Reread() const noexcept { return reread_; }

private:
    struct Place {
        std::size_t number;
        std::uint64_t offset; // in the destination
        std::size_t length;
        bool filled = false;
    };

    void PassOn(std::uint64_t upTo);

    RereadableOutput& destination_;
    CompressedOutput& inOrder_;
    std::deque<Place> open_; // in stream order
    std::size_t nextPlace_ = 0;
    std::uint64_t passedOn_; // the destination's offset up to which inOrder_ has the bytes
    std::uint64_t reread_ = 0;
};
