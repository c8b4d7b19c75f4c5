#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "format/compressed_output.h"
#include "format/file_set.h"

// Somewhere to set a stream's bytes aside and read them back later, in the
// order written (a temporary file for a large bundle; memory in tests).
// Failures are thrown, as by a CompressedOutput.
class SpillStore {
public:
    SpillStore() = default;
    virtual ~SpillStore() = default;
    SpillStore(const SpillStore&) = delete;
    SpillStore& operator=(const SpillStore&) = delete;

    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    // Fills `into` with the bytes written at `offset` onwards.
    virtual void Read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// Keeps the bytes in memory.
class MemorySpillStore final : public SpillStore {
public:
    void Write(std::span<const std::uint8_t> bytes) override;
    void Read(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    Bytes bytes_;
};

// Puts a stream with open places back in order for an output that only
// appends (a file being written, a signature being made): the bytes before
// the first open place go straight on to `next`; the bytes after it wait in
// `spill` until the places before them are filled, and then follow them. So
// the blocks that wait for a signature do not hold up those after them, and
// nothing but the places' own bytes is held in memory.
class PlaceHoldingOutput final : public CompressedOutput {
public:
    PlaceHoldingOutput(CompressedOutput& next, SpillStore& spill) : next_(next), spill_(spill) {}

    void Append(std::span<const std::uint8_t> bytes) override;
    std::size_t Reserve() override;
    void Fill(std::size_t place, std::span<const std::uint8_t> bytes) override;

    // True once every place has been filled and everything passed on.
    [[nodiscard]] bool Complete() const noexcept { return open_.empty(); }
    // Bytes that went through the spill, for the curious (the benchmark).
    [[nodiscard]] std::uint64_t Spilled() const noexcept { return spilled_; }

private:
    struct Place {
        std::size_t number;
        std::uint64_t spillOffset; // what was spilled before it
        Bytes bytes;
        bool filled = false;
    };

    void PassOnFilledPlaces();
    void PassOnSpill(std::uint64_t upTo);

    CompressedOutput& next_;
    SpillStore& spill_;
    std::deque<Place> open_; // in stream order
    std::size_t nextPlace_ = 0;
    std::uint64_t spilled_ = 0;
    std::uint64_t passedOn_ = 0; // of the spilled bytes
};
