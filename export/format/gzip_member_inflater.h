#pragma once

#include <cryptopp/gzip.h>

#include <array>
#include <cstdint>
#include <span>

#include "format/archive_entry_receiver.h"
#include "format/decompression_allowance.h"
#include "format/read_failure.h"

// Takes decompressed content as it is made; false stops the inflation.
class ContentConsumer {
public:
    virtual ~ContentConsumer() = default;
    virtual bool Content(std::span<const std::uint8_t> content) = 0;
};

// Inflates exactly one gzip member as its compressed bytes arrive, handing the
// content on in pieces as it is made: never more than kMaxPendingContent
// waits inside, and every byte counts against the file's allowance. Anything
// after the member (a second member, or other bytes) is refused.
class GzipMemberInflater {
public:
    GzipMemberInflater(DecompressionAllowance& allowance, ReadFailure& failure);

    // Takes the next compressed bytes; false once reading stopped.
    bool Put(std::span<const std::uint8_t> compressed, ContentConsumer& consumer);
    // The compressed bytes are complete: checks the trailer and that the member ended.
    bool Finish(ContentConsumer& consumer);

    // The most decompressed content held at once so far.
    [[nodiscard]] std::uint64_t PeakPending() const { return peakPending_; }

private:
    // Takes out what the inflater has made so far and hands it on.
    bool Drain(ContentConsumer& consumer);

    DecompressionAllowance& allowance_;
    ReadFailure& failure_;
    CryptoPP::Gunzip gunzip_;
    std::array<std::uint8_t, 64 * 1024> piece_{};
    bool memberEnded_ = false;
    std::uint64_t peakPending_ = 0;
};
