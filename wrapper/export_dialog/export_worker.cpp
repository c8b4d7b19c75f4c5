#include "wrapper/export_dialog/export_worker.h"

#include <system_error>
#include <utility>

ExportWorker::~ExportWorker()
{
    RequestStop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool ExportWorker::Start(HWND window, std::function<void(ExportWorker&)> job)
{
    if (Busy()) {
        return false;
    }
    window_ = window;
    stopRequested_.store(false);
    newsPosted_.store(false);
    {
        const std::lock_guard<std::mutex> lock(newsLock_);
        news_ = News{};
    }
    try {
        thread_ = std::thread([this, job = std::move(job)] {
            try {
                job(*this);
            } catch (...) {
                // The job keeps its own outcome; an escaped exception must not end the program.
            }
            Post(doneMessage_);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool ExportWorker::Report(ExportStep step, std::uint64_t done, std::uint64_t total)
{
    {
        const std::lock_guard<std::mutex> lock(newsLock_);
        news_.step = step;
        news_.done = done;
        news_.total = total;
    }
    if (!newsPosted_.exchange(true)) {
        Post(progressMessage_);
    }
    return !StopRequested();
}

void ExportWorker::Post(UINT message)
{
    if (!::PostMessageW(window_, message, 0, 0) && message == progressMessage_) {
        // The queue is full or the window is gone: the next report tries again.
        newsPosted_.store(false);
    }
}

ExportWorker::News ExportWorker::TakeNews()
{
    // Cleared before reading, so that news arriving meanwhile posts again.
    newsPosted_.store(false);
    const std::lock_guard<std::mutex> lock(newsLock_);
    return news_;
}

void ExportWorker::Finish()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}
