#include "format/parallel_gzip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <system_error>

#include "format/deflate_block_compressor.h"
#include "format/little_endian.h"

struct ParallelGzipWriter::Job {
    Bytes dictionary;
    Bytes input;
    bool last = false;
    std::size_t inputLength = 0;
    Bytes output;
    std::uint32_t crc = 0;
    bool done = false;
    std::exception_ptr error;

    void Run(DeflateBlockCompressor& compressor)
    {
        try {
            compressor.Compress(dictionary, input, last, output);
            inputLength = input.size();
            crc = static_cast<std::uint32_t>(crc32(0, input.data(), static_cast<uInt>(input.size())));
        } catch (...) {
            error = std::current_exception();
        }
        Bytes().swap(dictionary);
        Bytes().swap(input);
    }
};

unsigned DefaultCompressionWorkers()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxCompressionWorkers);
}

ParallelGzipWriter::ParallelGzipWriter(ChunkedOutputSink& sink, unsigned workers) : sink_(sink)
{
    // Magic, deflate, no flags, time stamp 0, no extra flags, operating system 0.
    static constexpr std::uint8_t kHeader[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0};
    sink_.Append(kHeader, sizeof(kHeader));
    pending_.reserve(kGzipBlockSize);
    workers = std::clamp(workers, 1u, kMaxCompressionWorkers);
    maxInFlight_ = std::size_t{2} * workers;
    for (unsigned i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for; with none, Submit compresses here.
            break;
        }
    }
}

ParallelGzipWriter::~ParallelGzipWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void ParallelGzipWriter::Put(const std::uint8_t* data, std::size_t length)
{
    length_ += static_cast<std::uint32_t>(length);
    while (length > 0) {
        // A full block goes out only once more input shows it is not the last.
        if (pending_.size() == kGzipBlockSize) {
            Submit(false);
        }
        const std::size_t count = std::min(length, kGzipBlockSize - pending_.size());
        pending_.insert(pending_.end(), data, data + count);
        data += count;
        length -= count;
    }
}

void ParallelGzipWriter::Finish()
{
    Submit(true);
    std::unique_lock lock(mutex_);
    WriteFinished(lock, 0);
    lock.unlock();
    std::uint8_t trailer[8];
    StoreLittleEndian32(trailer, crc_);
    StoreLittleEndian32(trailer + 4, length_);
    sink_.Append(trailer, sizeof(trailer));
}

void ParallelGzipWriter::Submit(bool last)
{
    auto job = std::make_unique<Job>();
    job->dictionary = window_;
    job->last = last;
    const std::size_t keep = std::min(kDeflateWindowSize, pending_.size());
    window_.assign(pending_.end() - static_cast<std::ptrdiff_t>(keep), pending_.end());
    job->input.swap(pending_);
    if (!last) {
        pending_.reserve(kGzipBlockSize);
    }

    if (workers_.empty()) {
        if (!inlineCompressor_) {
            inlineCompressor_ = std::make_unique<DeflateBlockCompressor>();
        }
        job->Run(*inlineCompressor_);
        job->done = true;
        std::unique_lock lock(mutex_);
        inFlight_.push_back(std::move(job));
        WriteFinished(lock, 0);
        return;
    }
    std::unique_lock lock(mutex_);
    WriteFinished(lock, maxInFlight_ - 1);
    queue_.push_back(job.get());
    inFlight_.push_back(std::move(job));
    lock.unlock();
    workReady_.notify_one();
}

// Writes the finished blocks at the front in order, waiting until no more
// than `keepInFlight` are left.
void ParallelGzipWriter::WriteFinished(std::unique_lock<std::mutex>& lock, std::size_t keepInFlight)
{
    for (;;) {
        while (!inFlight_.empty() && inFlight_.front()->done) {
            std::unique_ptr<Job> job = std::move(inFlight_.front());
            inFlight_.pop_front();
            if (job->error) {
                std::rethrow_exception(job->error);
            }
            lock.unlock();
            sink_.Append(job->output.data(), job->output.size());
            lock.lock();
            crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, job->crc, static_cast<z_off_t>(job->inputLength)));
        }
        if (inFlight_.size() <= keepInFlight) {
            return;
        }
        jobDone_.wait(lock, [this] { return inFlight_.front()->done; });
    }
}

void ParallelGzipWriter::Work()
{
    std::unique_ptr<DeflateBlockCompressor> compressor;
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        Job* job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        if (!compressor) {
            try {
                compressor = std::make_unique<DeflateBlockCompressor>();
            } catch (...) {
                job->error = std::current_exception();
            }
        }
        if (compressor) {
            job->Run(*compressor);
        }
        lock.lock();
        job->done = true;
        jobDone_.notify_all();
    }
}
