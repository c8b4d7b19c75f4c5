/*
 * Inflates one gzip member through gunzip_ and passes its content to a consumer, charging every
 * byte to the shared allowance first. Put feeds the compressed bytes in small pieces and drains
 * after each one; Finish ends the input, drains the rest and requires the member's end to have
 * been seen. failure_ is shared: once it records a failure, every later call returns false at
 * once. Exceptions from the filter become a "not a valid gzip stream" failure.
 */
#include "format/gzip_member_inflater.h"

#include <algorithm>
#include <exception>
#include <string>

namespace {

// Compressed bytes go into the inflater in pieces this small: deflate expands
// at most about 1032 times, so one piece never gives more than about 4 MiB
// (kMaxPendingContent).
constexpr std::size_t kCompressedPiece = 4096;
// 4096 × 1032 = 4,227,072, plus two 32 KiB windows, gives 4,292,608 bytes, within the 5,242,880 of
// kMaxPendingContent.
static_assert(kCompressedPiece * 1032 + 2 * 32768 <= kMaxPendingContent);

} // namespace

GzipMemberInflater::GzipMemberInflater(DecompressionAllowance& allowance, ReadFailure& failure)
    : allowance_(allowance), failure_(failure)
{
}

bool GzipMemberInflater::Put(std::span<const std::uint8_t> compressed, ContentConsumer& consumer)
{
    if (failure_.Failed()) {
        return false;
    }
    try {
        while (!compressed.empty()) {
            // Small pieces bound how much decompressed output can wait inside the filter before
            // Drain takes it.
            const std::size_t piece = std::min(compressed.size(), kCompressedPiece);
            gunzip_.Put(compressed.data(), piece);
            compressed = compressed.subspan(piece);
            if (!Drain(consumer)) {
                return false;
            }
        }
    } catch (const std::exception& e) {
        return failure_.Fail(std::string("not a valid gzip stream: ") + e.what());
    }
    return true;
}

bool GzipMemberInflater::Finish(ContentConsumer& consumer)
{
    if (failure_.Failed()) {
        return false;
    }
    try {
        // Ends the input; a truncated or corrupt trailer shows up here as an exception.
        gunzip_.MessageEnd();
        if (!Drain(consumer)) {
            return false;
        }
    } catch (const std::exception& e) {
        return failure_.Fail(std::string("not a valid gzip stream: ") + e.what());
    }
    // Without a completed member message, the compressed data stopped before the trailer.
    if (!memberEnded_) {
        return failure_.Fail("not a valid gzip stream: it ends early");
    }
    return true;
}

bool GzipMemberInflater::Drain(ContentConsumer& consumer)
{
    while (true) {
        // Once the member has ended, anything still retrievable is not content, so nothing more is
        // handed to the consumer.
        const CryptoPP::lword pending = memberEnded_ ? 0 : gunzip_.MaxRetrievable();
        peakPending_ = std::max<std::uint64_t>(peakPending_, pending);
        const std::size_t available = static_cast<std::size_t>(std::min<CryptoPP::lword>(pending, piece_.size()));
        if (available > 0) {
            // Charged before retrieval, so bytes over the limit never reach the consumer.
            if (!allowance_.Take(available)) {
                return failure_.Refuse(allowance_.DescribeRefusal());
            }
            gunzip_.Get(piece_.data(), available);
            // A consumer that declines stops the stream without a failure being recorded here.
            if (!consumer.Content(std::span<const std::uint8_t>(piece_.data(), available))) {
                return false;
            }
            continue;
        }
        // The member's content is the first message; whatever follows the
        // member's trailer is passed on after it.
        if (!memberEnded_ && gunzip_.NumberOfMessages() > 0) {
            memberEnded_ = true;
            gunzip_.GetNextMessage();
        }
        // Checked on every drain, so bytes after the trailer are refused as soon as they arrive.
        if (memberEnded_ && gunzip_.TotalBytesRetrievable() > 0) {
            return failure_.Fail(std::to_string(gunzip_.TotalBytesRetrievable()) + " bytes follow the gzip stream");
        }
        return true;
    }
}
