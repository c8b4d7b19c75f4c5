/*
 * Sizes a received file's allowance and draws down its three budgets: decompressed bytes, entry
 * count and total name bytes. Each Take call either counts its amount in full or refuses and
 * leaves the counters untouched. The Describe methods word the refusal from the same constants.
 */
#include "format/decompression_allowance.h"

#include <algorithm>

DecompressionAllowance DecompressionAllowance::ForInput(std::uint64_t inputLength)
{
    // Checked before multiplying so the product cannot overflow. Examples: 100 KiB gives about 10
    // MB, raised to the 64 MiB floor; 1 MiB gives 100 MiB; 1 GiB exceeds 16 GiB / 100 and goes
    // straight to 16 GiB.
    const std::uint64_t byRatio = inputLength > kMaxDecompressedLength / kMaxDecompressionRatio
                                      ? kMaxDecompressedLength
                                      : inputLength * kMaxDecompressionRatio;
    return DecompressionAllowance(std::min(kMaxDecompressedLength, std::max(kDecompressionFloor, byRatio)));
}

bool DecompressionAllowance::Take(std::uint64_t bytes)
{
    // Compares against what is left so used_ + bytes cannot overflow; this relies on used_ never
    // passing limit_, which this check keeps. Take(0) always succeeds.
    if (bytes > limit_ - used_) {
        return false;
    }
    used_ += bytes;
    return true;
}

bool DecompressionAllowance::TakeEntry(std::uint64_t nameLength)
{
    // The count is checked before it is incremented, so the 100,001st entry is refused. Name bytes
    // use the same remaining-room comparison as Take.
    if (entries_ >= kMaxEntriesPerFile || nameLength > kMaxEntryNameBytesPerFile - nameBytes_) {
        return false;
    }
    ++entries_;
    nameBytes_ += nameLength;
    return true;
}

std::string DecompressionAllowance::DescribeRefusal() const
{
    return "it decompresses to more than " + std::to_string(limit_) + " bytes, the limit for a file of its size (" +
           std::to_string(kMaxDecompressionRatio) + " times the file, at least " + std::to_string(kDecompressionFloor) +
           " and at most " + std::to_string(kMaxDecompressedLength) +
           " bytes); refused as a likely decompression bomb";
}

std::string DecompressionAllowance::DescribeEntryRefusal() const
{
    // The entry count is tested first; if it is still under its limit, the name bytes must be what
    // refused the entry.
    const std::string what = entries_ >= kMaxEntriesPerFile
                                 ? "more than " + std::to_string(kMaxEntriesPerFile) + " entries"
                                 : "entry names of more than " + std::to_string(kMaxEntryNameBytesPerFile) +
                                       " bytes together";
    return "the file holds " + what + ", the most read from one file with the payloads in it; far more than any " +
           "machine has, so refused as a likely archive bomb";
}
