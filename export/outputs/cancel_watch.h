#pragma once

#include <cstdint>

#include "outputs/export_progress.h"

// Passes progress on and remembers whether the user asked to stop, so that a
// step that only says "no result" can be told apart as cancelled.
class CancelWatch {
public:
    explicit CancelWatch(const ExportProgress& progress) : progress_(progress) {}
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

    // The progress to hand to the step; it must not outlive this object.
    [[nodiscard]] ExportProgress Watching()
    {
        if (!progress_) {
            return {};
        }
        return [this](ExportStep step, std::uint64_t done, std::uint64_t total) {
            cancelled_ = cancelled_ || !progress_(step, done, total);
            return !cancelled_;
        };
    }
    [[nodiscard]] bool Cancelled() const { return cancelled_; }

private:
    const ExportProgress& progress_;
    bool cancelled_ = false;
};
