#include "format/parallel_gzip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "format/deflate_block_compressor.h"
#include "format/little_endian.h"

struct ParallelGzipWriter::Job {
    std::size_t index = 0;
    std::uint64_t start = 0; // stream offset of the input's first byte
    Bytes dictionary;
    Bytes input;
    bool last = false;
    // An open part's stored block, not filled yet: its length is known, its bytes are not.
    bool waiting = false;
    std::size_t place = 0; // in the output, once it reached the front while waiting

    std::size_t inputLength = 0;
    Bytes output; // its first outputLength bytes
    std::size_t outputLength = 0;
    std::uint32_t crc = 0;
    bool done = false;
    std::exception_ptr error;

    void Run(DeflateBlockCompressor& compressor)
    {
        try {
            outputLength = compressor.Compress(dictionary, input, last, output);
            inputLength = input.size();
            crc = static_cast<std::uint32_t>(crc32(0, input.data(), static_cast<uInt>(input.size())));
        } catch (...) {
            error = std::current_exception();
        }
    }

    [[nodiscard]] std::span<const std::uint8_t> Compressed() const { return {output.data(), outputLength}; }
};

namespace {

// Buffers of finished blocks kept for the next, of each kind.
constexpr std::size_t kSpareBuffers = 1;

} // namespace

unsigned DefaultCompressionWorkers()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxCompressionWorkers);
}

ParallelGzipWriter::ParallelGzipWriter(CompressedOutput& output, unsigned workers) : output_(output)
{
    // Magic, deflate, no flags, time stamp 0, no extra flags, operating system 0.
    static constexpr std::uint8_t kHeader[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0};
    output_.Append(kHeader);
    outputLength_ = sizeof(kHeader);
    pending_.reserve(kGzipBlockSize);
    workers = std::clamp(workers, 1u, kMaxCompressionWorkers);
    maxInFlight_ = workers + kSpareBlocksInFlight;
    for (unsigned i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for; with none, blocks are compressed here.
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

void ParallelGzipWriter::Put(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        // A full block goes out only once more input shows it is not the last.
        if (pending_.size() == kGzipBlockSize) {
            Submit(false);
        }
        const std::size_t count = std::min(bytes.size(), kGzipBlockSize - pending_.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        bytes = bytes.subspan(count);
    }
}

std::size_t ParallelGzipWriter::PutLater(std::size_t length)
{
    if (length == 0) {
        parts_.push_back(OpenPart{0, nullptr});
        return parts_.size() - 1;
    }
    // The blocks are cut around the part, which the input has reached.
    if (!pending_.empty()) {
        Submit(false);
    }
    std::unique_ptr<Job> job = NewJob();
    job->waiting = true;
    job->inputLength = length;
    job->outputLength = StoredDeflateLength(length);
    parts_.push_back(OpenPart{length, job.get()});
    pendingStart_ += length;
    // The next block may not refer back into bytes that are not known yet.
    window_.clear();
    Enqueue(std::move(job));
    return parts_.size() - 1;
}

void ParallelGzipWriter::Fill(std::size_t part, std::span<const std::uint8_t> bytes)
{
    if (part >= parts_.size() || parts_[part].job == nullptr || parts_[part].length != bytes.size()) {
        throw std::logic_error("filling a part of the stream that is not open, or with the wrong length");
    }
    Job& job = *std::exchange(parts_[part].job, nullptr);
    std::unique_lock lock(mutex_);
    StoreDeflateBlocks(bytes, job.output);
    job.crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    job.waiting = false;
    job.done = true;
    FillFinishedPlaces(lock);
}

void ParallelGzipWriter::Finish()
{
    if (std::any_of(parts_.begin(), parts_.end(), [](const OpenPart& part) { return part.job != nullptr; })) {
        throw std::logic_error("a part of the stream was never filled in");
    }
    Submit(true);
    std::unique_lock lock(mutex_);
    WriteFinished(lock, 0);
    for (;;) {
        FillFinishedPlaces(lock);
        if (placed_.empty()) {
            break;
        }
        jobDone_.wait(lock, [this] {
            return std::any_of(placed_.begin(), placed_.end(), [](const auto& job) { return job->done; });
        });
    }
    lock.unlock();

    std::uint32_t crc = 0;
    for (const auto& [blockCrc, length] : checks_) {
        crc = static_cast<std::uint32_t>(crc32_combine(crc, blockCrc, static_cast<z_off_t>(length)));
    }
    std::uint8_t trailer[8];
    StoreLittleEndian32(trailer, crc);
    // Modulo 2^32, as gzip stores it.
    StoreLittleEndian32(trailer + 4, static_cast<std::uint32_t>(InputLength()));
    output_.Append(trailer);
    outputLength_ += sizeof(trailer);
}

// The next block of the stream, from where the input has come to, with its slot for the CRC.
std::unique_ptr<ParallelGzipWriter::Job> ParallelGzipWriter::NewJob()
{
    auto job = std::make_unique<Job>();
    job->index = blocks_++;
    checks_.emplace_back(0, 0);
    job->start = pendingStart_;
    return job;
}

void ParallelGzipWriter::Submit(bool last)
{
    std::unique_ptr<Job> job = NewJob();
    job->dictionary = window_;
    job->last = last;
    // The window carries on across the blocks, up to the last open part.
    if (pending_.size() >= kDeflateWindowSize) {
        window_.assign(pending_.end() - static_cast<std::ptrdiff_t>(kDeflateWindowSize), pending_.end());
    } else {
        window_.insert(window_.end(), pending_.begin(), pending_.end());
        if (window_.size() > kDeflateWindowSize) {
            window_.erase(window_.begin(), window_.end() - static_cast<std::ptrdiff_t>(kDeflateWindowSize));
        }
    }
    job->input.swap(pending_);
    pendingStart_ += job->input.size();
    {
        const std::lock_guard lock(mutex_);
        if (!last) {
            pending_ = Spare(spareInputs_);
            pending_.reserve(kGzipBlockSize);
        }
        job->output = Spare(spareOutputs_);
    }
    Enqueue(std::move(job));
}

// Puts a block in line to be written, and hands it to a worker (or compresses
// it here, without workers) unless it waits to be filled. Waits first while as
// many blocks as allowed are in flight.
void ParallelGzipWriter::Enqueue(std::unique_ptr<Job> job)
{
    Job& submitted = *job;
    std::unique_lock lock(mutex_);
    if (workers_.empty()) {
        inFlight_.push_back(std::move(job));
        if (!submitted.waiting) {
            if (!inlineCompressor_) {
                inlineCompressor_ = std::make_unique<DeflateBlockCompressor>();
            }
            lock.unlock();
            submitted.Run(*inlineCompressor_);
            lock.lock();
            RecycleInput(submitted);
            submitted.done = true;
        }
        WriteFinished(lock, 0);
        return;
    }
    WriteFinished(lock, maxInFlight_ - 1);
    inFlight_.push_back(std::move(job));
    if (!submitted.waiting) {
        queue_.push_back(&submitted);
        lock.unlock();
        workReady_.notify_one();
    }
}

// Gives the output a job's compressed bytes, or a place for them (`place` not
// null), with the lock released while the output works.
void ParallelGzipWriter::Emit(std::unique_lock<std::mutex>& lock, const Job& job, std::span<const std::uint8_t> bytes,
                              std::size_t* place)
{
    lock.unlock();
    if (place != nullptr) {
        *place = output_.Reserve(job.outputLength);
    } else {
        output_.Append(bytes);
    }
    lock.lock();
    if (place == nullptr) {
        checks_[job.index] = {job.crc, job.inputLength};
        outputLength_ += bytes.size();
    }
}

// Writes the finished jobs at the front in order, and gives a waiting job at
// the front a place in the output; waits until no more than `keepInFlight` are left.
void ParallelGzipWriter::WriteFinished(std::unique_lock<std::mutex>& lock, std::size_t keepInFlight)
{
    for (;;) {
        while (!inFlight_.empty() && (inFlight_.front()->done || inFlight_.front()->waiting)) {
            std::unique_ptr<Job> job = std::move(inFlight_.front());
            inFlight_.pop_front();
            if (job->error) {
                std::rethrow_exception(job->error);
            }
            if (job->done) {
                Emit(lock, *job, job->Compressed(), nullptr);
                RecycleOutput(*job);
            } else {
                Emit(lock, *job, {}, &job->place);
                placed_.push_back(std::move(job));
            }
        }
        FillFinishedPlaces(lock);
        if (inFlight_.size() <= keepInFlight) {
            return;
        }
        jobDone_.wait(lock, [this] { return inFlight_.front()->done || inFlight_.front()->waiting; });
    }
}

// Fills the places of the jobs that were given one and are compressed by now.
void ParallelGzipWriter::FillFinishedPlaces(std::unique_lock<std::mutex>& lock)
{
    for (auto it = placed_.begin(); it != placed_.end();) {
        if (!(*it)->done) {
            ++it;
            continue;
        }
        std::unique_ptr<Job> job = std::move(*it);
        it = placed_.erase(it);
        if (job->error) {
            std::rethrow_exception(job->error);
        }
        lock.unlock();
        output_.Fill(job->place, job->Compressed());
        lock.lock();
        checks_[job->index] = {job->crc, job->inputLength};
        outputLength_ += job->outputLength;
        RecycleOutput(*job);
    }
}

// A buffer of an earlier block, or a new one: fresh memory costs the system a
// page fault and a clearing for every page of every block. Called with the lock held.
Bytes ParallelGzipWriter::Spare(std::vector<Bytes>& spares)
{
    Bytes buffer;
    if (!spares.empty()) {
        buffer.swap(spares.back());
        spares.pop_back();
    }
    return buffer;
}

// Keeps a compressed job's input, emptied, and a written job's output, as it
// is (the compressor writes over it), for the next blocks: each block takes
// one of each as one is done, so one of each is plenty. Called with the lock held.
void ParallelGzipWriter::RecycleInput(Job& job)
{
    if (spareInputs_.size() < kSpareBuffers) {
        job.input.clear();
        spareInputs_.push_back(std::move(job.input));
    }
    Bytes().swap(job.input);
    Bytes().swap(job.dictionary);
}

void ParallelGzipWriter::RecycleOutput(Job& job)
{
    if (spareOutputs_.size() < kSpareBuffers) {
        spareOutputs_.push_back(std::move(job.output));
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
        RecycleInput(*job);
        job->done = true;
        jobDone_.notify_all();
    }
}
