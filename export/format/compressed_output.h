#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string_view>
#include <utility>

#include "common/status.h"

// Where a compressor's bytes go, in the order of its stream. A piece that is
// not known yet, only its length (a block of the stream that waits for bytes
// filled in later), first takes its place with Reserve, while what follows it
// is appended; Fill then gives that place its bytes, exactly as many. An
// output that cannot keep a place open refuses Reserve. Overwrite writes bytes appended earlier again (a
// signed container's header, into the room left for it at its start); an
// output that cannot refuses it.
//
// Outputs report a failure by throwing (StreamFailure with the reason, or
// std::bad_alloc), so that a chain of them needs no checks between links; the
// chain's entry point turns it into a Status (StatusOfCurrentException).
class CompressedOutput {
public:
    CompressedOutput() = default;
    virtual ~CompressedOutput() = default;
    CompressedOutput(const CompressedOutput&) = delete;
    CompressedOutput& operator=(const CompressedOutput&) = delete;

    virtual void Append(std::span<const std::uint8_t> bytes) = 0;
    // A place for a piece of `length` bytes given later, and its number for Fill.
    virtual std::size_t Reserve(std::size_t length);
    virtual void Fill(std::size_t place, std::span<const std::uint8_t> bytes);
    virtual void Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes);
};

// An output that can give back what was appended to it, such as a file being written.
class RereadableOutput : public CompressedOutput {
public:
    // The bytes appended so far, places included.
    [[nodiscard]] virtual std::uint64_t Length() const = 0;
    // Fills `into` with the bytes from `offset` on.
    virtual void Reread(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// A failure inside a chain of stream stages (compressors, outputs, files),
// carried as the Status that the chain's entry point returns.
class StreamFailure : public std::exception {
public:
    explicit StreamFailure(Status status) : status_(std::move(status)) {}

    [[nodiscard]] const Status& Failure() const noexcept { return status_; }
    [[nodiscard]] const char* what() const noexcept override { return status_.Reason().c_str(); }

private:
    Status status_;
};

// The Status of the exception being handled, inside a catch block: a
// StreamFailure's own, running out of memory, or anything else as kUnexpected
// "<during> failed: <what>".
Status StatusOfCurrentException(std::string_view during);
