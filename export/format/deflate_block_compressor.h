#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "format/file_set.h"

// Deflate's window: a block is primed with at most this many bytes before it.
inline constexpr std::size_t kDeflateWindowSize = std::size_t{1} << 15;

// Deflates one block of a longer stream (at level 6, but see below) with a 32 KiB window, so
// that blocks compressed apart, on any thread, join into one valid deflate
// stream: each block is primed with the bytes before it as its dictionary and
// ends on a byte boundary without being marked final (a sync flush), except
// the stream's last block, which ends the stream.
//
// How hard a block is compressed follows from a sample of it, as deflate's own
// detection of incompressible input would have it: a block whose sample does
// not compress at all (noise, encrypted or densely compressed data) is coded
// with Huffman codes alone: string matching would cost most of the time and
// save nothing, while the literal codes (or a stored block, which zlib picks
// when smaller) keep it no larger than its input. A block whose sample barely
// shrinks is compressed at level 2, which finds nearly all that level 6 would.
// The choice depends on the block's bytes alone, so the output stays the same
// for any number of workers.
// Deflate's stored blocks: the bytes as they are, behind a five-byte header for
// each 65,535 of them. Their length is known before the bytes are, so a part of
// a stream that is filled in later can take a place of the right size at once.
// Starts and ends on a byte boundary, and is never the stream's last block.
std::size_t StoredDeflateLength(std::size_t inputLength);
// Writes them at the start of `output`, which grows to take them.
void StoreDeflateBlocks(std::span<const std::uint8_t> input, Bytes& output);

class DeflateBlockCompressor {
public:
    DeflateBlockCompressor();
    ~DeflateBlockCompressor();
    DeflateBlockCompressor(const DeflateBlockCompressor&) = delete;
    DeflateBlockCompressor& operator=(const DeflateBlockCompressor&) = delete;

    // Writes the block's deflate bytes at the start of `output`, which grows
    // to the most they can take (and never shrinks, so that a buffer used
    // again is not cleared again), and returns how many there are.
    // `dictionary` is the (at most 32 KiB) input just before the block, empty
    // for the first. Throws std::runtime_error when zlib fails and
    // std::bad_alloc without memory.
    std::size_t Compress(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input, bool last,
                         Bytes& output);

private:
    enum class Density { kCompressible, kDense, kIncompressible };
    Density Sample(std::span<const std::uint8_t> input);

    struct Streams;
    std::unique_ptr<Streams> streams_;
};
