#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "outputs/export_progress.h"

// Shows how a long export is getting on, on standard error: one line
// (redrawn in a console, repeated now and then elsewhere) with the step and
// its percentage. Unless asked to show it from the start, it stays quiet for
// the first second, so that a quick export prints no progress at all.
class ProgressLine {
public:
    enum Start { kAfterAMoment, kFromTheStart };

    ProgressLine(std::wstring subject, Start start);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(ExportStep step, std::uint64_t done, std::uint64_t total);

private:
    using Clock = std::chrono::steady_clock;

    std::wstring subject_;
    bool console_;
    Clock::time_point start_;
    Clock::duration quietStart_;
    Clock::time_point lastShown_{};
    ExportStep lastStep_ = ExportStep::kNone;
    bool shown_ = false;
};
