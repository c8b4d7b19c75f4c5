#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "format/chunked_output_sink.h"
#include "format/deflate_block_compressor.h"
#include "format/file_set.h"

// The stream is cut into blocks of this size wherever the caller's pieces end,
// so that the output does not depend on how the input was handed in nor on
// how many threads compressed it.
inline constexpr std::size_t kGzipBlockSize = std::size_t{1} << 20;

// Beyond this many workers the blocks in flight would cost more memory (two
// blocks of input and output each) than the speed is worth.
inline constexpr unsigned kMaxCompressionWorkers = 16;

// One worker per processor, at least one and at most kMaxCompressionWorkers.
unsigned DefaultCompressionWorkers();

// Writes one gzip member (RFC 1952: no name, no comment, time stamp 0, the
// operating system byte 0 as Crypto++ built for Windows writes it) whose
// deflate stream is compressed block by block on `workers` threads; see
// DeflateBlockCompressor for how the blocks join. The same input gives the
// same bytes whatever the number of workers.
//
// Put and Finish run on the caller's (coordinating) thread, which copies the
// input into blocks, hands them out and writes finished blocks to the sink in
// order; at most two blocks per worker are in flight, so memory stays at a few
// megabytes per worker beside the output. Destroying the writer before Finish
// (a cancelled or failed archive) drops the queued blocks and joins the
// workers after the block each is on.
class ParallelGzipWriter {
public:
    ParallelGzipWriter(ChunkedOutputSink& sink, unsigned workers);
    ~ParallelGzipWriter();
    ParallelGzipWriter(const ParallelGzipWriter&) = delete;
    ParallelGzipWriter& operator=(const ParallelGzipWriter&) = delete;

    // Throw what a worker threw (std::runtime_error, std::bad_alloc).
    void Put(const std::uint8_t* data, std::size_t length);
    void Finish();

private:
    struct Job;

    void Submit(bool last);
    void WriteFinished(std::unique_lock<std::mutex>& lock, std::size_t keepInFlight);
    void Work();

    ChunkedOutputSink& sink_;
    Bytes pending_;
    Bytes window_; // the last 32 KiB handed out: the next block's dictionary
    std::uint32_t crc_ = 0;
    std::uint32_t length_ = 0; // modulo 2^32, as gzip stores it
    std::size_t maxInFlight_ = 2;
    std::unique_ptr<DeflateBlockCompressor> inlineCompressor_; // when no thread could be started

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable jobDone_;
    std::deque<std::unique_ptr<Job>> inFlight_; // in stream order
    std::deque<Job*> queue_;                     // not started yet
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
