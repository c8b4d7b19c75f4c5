#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "format/compressed_output.h"
#include "format/deflate_block_compressor.h"
#include "format/file_set.h"

// The stream is cut into blocks of this size wherever the caller's pieces end,
// so that the output does not depend on how the input was handed in nor on
// how many threads compressed it.
inline constexpr std::size_t kGzipBlockSize = std::size_t{1} << 20;

// Beyond this many workers the blocks in flight would cost more memory (a
// block of input and one of output each) than the speed is worth.
inline constexpr unsigned kMaxCompressionWorkers = 16;

// Blocks in flight beyond one per worker: a finished block waits to be written
// in order while the workers go on with the next.
inline constexpr std::size_t kSpareBlocksInFlight = 2;

// One worker per processor, at least one and at most kMaxCompressionWorkers.
unsigned DefaultCompressionWorkers();

// Writes one gzip member (RFC 1952: no name, no comment, time stamp 0, the
// operating system byte 0 as Crypto++ built for Windows writes it) whose
// deflate stream is compressed block by block on `workers` threads; see
// DeflateBlockCompressor for how the blocks join. The same input gives the
// same bytes whatever the number of workers.
//
// A part of the input may be left open (PutLater) and filled in later (Fill),
// such as a signed container's header, whose signature covers what follows
// it. Such a part is a block of its own, stored as it is (deflate's stored
// blocks): its length in the output is known at once, so the output takes a
// place of that size (CompressedOutput::Reserve) and goes on with what follows
// it, which is compressed and written meanwhile; no block waits for it. The
// block after it is compressed without the bytes before it as its dictionary,
// since they are not known yet; a header is a few hundred bytes of signature,
// which deflate would not shrink anyway.
//
// Put, PutLater, Fill and Finish run on the caller's (coordinating) thread,
// which copies the input into blocks, hands them out and writes finished
// blocks to the output in order; at most one block per worker and
// kSpareBlocksInFlight more are in flight, so memory stays at about two
// megabytes per worker, and the open parts' own bytes. Destroying the writer
// before Finish (a cancelled or failed archive) drops the queued blocks and
// joins the workers after the block each is on.
class ParallelGzipWriter {
public:
    ParallelGzipWriter(CompressedOutput& output, unsigned workers);
    ~ParallelGzipWriter();
    ParallelGzipWriter(const ParallelGzipWriter&) = delete;
    ParallelGzipWriter& operator=(const ParallelGzipWriter&) = delete;

    // These throw what the output or a worker threw (StreamFailure,
    // std::runtime_error, std::bad_alloc).
    void Put(std::span<const std::uint8_t> bytes);
    // Leaves `length` bytes of input open; their number for Fill.
    std::size_t PutLater(std::size_t length);
    // Gives an open part its bytes, exactly as many as it was left open for.
    void Fill(std::size_t part, std::span<const std::uint8_t> bytes);
    // Every part must have been filled.
    void Finish();

    // Input bytes so far, open parts included.
    [[nodiscard]] std::uint64_t InputLength() const noexcept { return pendingStart_ + pending_.size(); }
    // Bytes given to the output so far (appended, or filled into places).
    [[nodiscard]] std::uint64_t OutputLength() const noexcept { return outputLength_; }

private:
    struct Job;
    struct OpenPart {
        std::size_t length;
        Job* job; // its stored block until it is filled (alive until then), null after
    };

    std::unique_ptr<Job> NewJob();
    void Submit(bool last);
    void Enqueue(std::unique_ptr<Job> job);
    void WriteFinished(std::unique_lock<std::mutex>& lock, std::size_t keepInFlight);
    void FillFinishedPlaces(std::unique_lock<std::mutex>& lock);
    void Emit(std::unique_lock<std::mutex>& lock, const Job& job, std::span<const std::uint8_t> bytes,
              std::size_t* place);
    static Bytes Spare(std::vector<Bytes>& spares);
    void RecycleInput(Job& job);
    void RecycleOutput(Job& job);
    void Work();

    CompressedOutput& output_;
    Bytes pending_;
    std::uint64_t pendingStart_ = 0; // stream offset of pending_'s first byte
    Bytes window_;                   // the 32 KiB before pending_ (since the last open part): the next block's dictionary
    std::vector<OpenPart> parts_;
    std::uint64_t outputLength_ = 0;
    std::size_t blocks_ = 0;
    // Each block's CRC-32 and length, joined in stream order at the end.
    std::vector<std::pair<std::uint32_t, std::size_t>> checks_;
    std::size_t maxInFlight_ = 2;
    std::unique_ptr<DeflateBlockCompressor> inlineCompressor_; // when no thread could be started

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable jobDone_;
    std::deque<std::unique_ptr<Job>> inFlight_; // not written yet, in stream order
    std::list<std::unique_ptr<Job>> placed_;    // given a place in the output; filled once compressed
    std::deque<Job*> queue_;                    // ready for a worker, not started yet
    std::vector<Bytes> spareInputs_;            // buffers of written blocks, for the next
    std::vector<Bytes> spareOutputs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
