#include "format/deflate_block_compressor.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

constexpr int kLevel = 6;
constexpr int kRawWindowBits = -15; // raw deflate, 32 KiB: the gzip framing is written around it
constexpr int kMemoryLevel = 8;

// The sample that decides how hard a block is worth compressing: its start,
// compressed at the fastest level.
constexpr std::size_t kSampleSize = std::size_t{16} << 10;

// A sample that does not shrink at all (noise, encrypted or well compressed
// data) marks a block for Huffman codes alone. One that shrinks by less than
// an eighth (scanned geometry, or a deflate stream of geometry, which still
// has some 8 % in it) marks a block whose few matches the fast search finds
// as well as the thorough one: level 2 keeps all but 0.2 % of level 6's gain
// there at three quarters of its time. Tessellated geometry shrinks by half or
// more, and keeps level 6.
constexpr std::size_t kDenseSampleOutput = kSampleSize - kSampleSize / 8;
constexpr int kDenseLevel = 2;

// zlib counts in unsigned int; blocks are far smaller, but a caller's span may not be.
constexpr std::size_t kMaxPiece = std::numeric_limits<uInt>::max() / 2;

void Check(int result, const char* what)
{
    if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    if (result != Z_OK) {
        throw std::runtime_error(std::string("deflate: ") + what + " failed");
    }
}

void InitRaw(z_stream& stream, int level)
{
    Check(deflateInit2(&stream, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY), "initialising");
}

} // namespace

namespace {

constexpr std::size_t kMaxStoredBlock = 0xFFFF;
constexpr std::size_t kStoredBlockHeader = 5; // the block type byte, LEN and NLEN

} // namespace

std::size_t StoredDeflateLength(std::size_t inputLength)
{
    const std::size_t blocks = (inputLength + kMaxStoredBlock - 1) / kMaxStoredBlock;
    return inputLength + blocks * kStoredBlockHeader;
}

void StoreDeflateBlocks(std::span<const std::uint8_t> input, Bytes& output)
{
    output.resize(StoredDeflateLength(input.size()));
    std::uint8_t* out = output.data();
    while (!input.empty()) {
        const std::size_t count = std::min(kMaxStoredBlock, input.size());
        // Not final, type 0 (stored); the rest of the byte is padding.
        *out++ = 0;
        const auto length = static_cast<std::uint16_t>(count);
        const auto complement = static_cast<std::uint16_t>(~length);
        *out++ = static_cast<std::uint8_t>(length & 0xFF);
        *out++ = static_cast<std::uint8_t>(length >> 8);
        *out++ = static_cast<std::uint8_t>(complement & 0xFF);
        *out++ = static_cast<std::uint8_t>(complement >> 8);
        out = std::copy_n(input.begin(), count, out);
        input = input.subspan(count);
    }
}

struct DeflateBlockCompressor::Streams {
    z_stream block{};
    z_stream sample{};
    bool blockReady = false;
    bool sampleReady = false;
    Bytes sampleOutput;

    ~Streams()
    {
        if (blockReady) {
            deflateEnd(&block);
        }
        if (sampleReady) {
            deflateEnd(&sample);
        }
    }
};

DeflateBlockCompressor::DeflateBlockCompressor() : streams_(std::make_unique<Streams>())
{
    InitRaw(streams_->block, kLevel);
    streams_->blockReady = true;
    InitRaw(streams_->sample, Z_BEST_SPEED);
    streams_->sampleReady = true;
    streams_->sampleOutput.resize(deflateBound(&streams_->sample, kSampleSize));
}

DeflateBlockCompressor::~DeflateBlockCompressor() = default;

DeflateBlockCompressor::Density DeflateBlockCompressor::Sample(std::span<const std::uint8_t> input)
{
    // A short last block is not worth the test.
    if (input.size() < kSampleSize) {
        return Density::kCompressible;
    }
    z_stream& sample = streams_->sample;
    Check(deflateReset(&sample), "resetting the sample");
    sample.next_in = const_cast<Bytef*>(input.data());
    sample.avail_in = static_cast<uInt>(kSampleSize);
    sample.next_out = streams_->sampleOutput.data();
    sample.avail_out = static_cast<uInt>(streams_->sampleOutput.size());
    if (deflate(&sample, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate: the sample did not fit its bound");
    }
    if (sample.total_out >= kSampleSize) {
        return Density::kIncompressible;
    }
    return sample.total_out >= kDenseSampleOutput ? Density::kDense : Density::kCompressible;
}

std::size_t DeflateBlockCompressor::Compress(std::span<const std::uint8_t> dictionary,
                                             std::span<const std::uint8_t> input, bool last, Bytes& output)
{
    z_stream& stream = streams_->block;
    Check(deflateReset(&stream), "resetting");
    const Density density = Sample(input);
    const int level = density == Density::kDense ? kDenseLevel : kLevel;
    const int strategy = density == Density::kIncompressible ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY;
    // Before any input, so that nothing is flushed under the old settings.
    Check(deflateParams(&stream, level, strategy), "setting the level");
    if (!dictionary.empty()) {
        dictionary = dictionary.last(std::min(dictionary.size(), kDeflateWindowSize));
        Check(deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())),
              "priming the window");
    }

    // deflateBound covers one whole call; a sync flush adds its empty stored block.
    std::size_t room = 64;
    for (std::size_t offset = 0; offset < input.size(); offset += kMaxPiece) {
        room += deflateBound(&stream, static_cast<uLong>(std::min(kMaxPiece, input.size() - offset)));
    }
    // A buffer used before keeps its size, so that it is not cleared each time.
    if (output.size() < room) {
        output.resize(room);
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(room, kMaxPiece));

    std::size_t offset = 0;
    for (;;) {
        const std::size_t piece = std::min(kMaxPiece, input.size() - offset);
        stream.next_in = const_cast<Bytef*>(input.data() + offset);
        stream.avail_in = static_cast<uInt>(piece);
        offset += piece;
        const bool final = offset == input.size();
        const int flush = !final ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR || stream.avail_in != 0 ||
            (flush == Z_FINISH && result != Z_STREAM_END) || (flush == Z_SYNC_FLUSH && stream.avail_out == 0)) {
            throw std::runtime_error("deflate: a block did not fit its bound");
        }
        if (final) {
            break;
        }
    }
    return static_cast<std::size_t>(stream.next_out - output.data());
}
