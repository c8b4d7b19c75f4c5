#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "outputs/export_progress.h"
#include <thread>

// Runs one long job of a window (checking or exporting a machine) on a thread
// of its own, so that the window keeps answering. The thread tells the window
// about it only by posting: `progressMessage` when there is news, and
// `doneMessage` when the job has returned. It never waits for the window, and
// its progress never floods the window's queue: while one progress message is
// still waiting there, later reports only replace the news it will fetch.
class ExportWorker {
public:
    // The latest report of the job.
    struct News {
        ExportStep step = ExportStep::kNone;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
    };

    ExportWorker(UINT progressMessage, UINT doneMessage) noexcept
        : progressMessage_(progressMessage), doneMessage_(doneMessage)
    {
    }
    // Asks a running job to stop and waits for its thread.
    ~ExportWorker();
    ExportWorker(const ExportWorker&) = delete;
    ExportWorker& operator=(const ExportWorker&) = delete;

    // Starts `job` on a new thread that posts to `window`. False when a job is
    // still running or no thread can be made.
    bool Start(HWND window, std::function<void(ExportWorker&)> job);
    // From the job, on any thread: keeps the news and tells the window. False
    // once the window asked the job to stop.
    bool Report(ExportStep step, std::uint64_t done, std::uint64_t total);

    // From the window: asks the job to stop at its next report.
    void RequestStop() noexcept { stopRequested_.store(true); }
    [[nodiscard]] bool StopRequested() const noexcept { return stopRequested_.load(); }
    // True from Start until the window handled the done message with Finish.
    [[nodiscard]] bool Busy() const noexcept { return thread_.joinable(); }

    // From the window, on its progress message: the latest news.
    News TakeNews();
    // From the window, on its done message: waits for the thread, which has
    // nothing left to do but return, and readies the worker for another job.
    void Finish();

private:
    void Post(UINT message);

    const UINT progressMessage_;
    const UINT doneMessage_;
    HWND window_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    // Set while a progress message waits in the window's queue.
    std::atomic<bool> newsPosted_{false};
    std::mutex newsLock_;
    News news_;
};
