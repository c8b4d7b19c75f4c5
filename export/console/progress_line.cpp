/*
 * Throttles export progress onto standard error. The constructor notes the start time and whether
 * standard error is a console, Update decides whether to show a line, and the destructor ends a
 * redrawn console line.
 */
#include "console/progress_line.h"

#include <cstdio>

#include "common/text_encoding.h"
#include "console/console_output.h"

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kConsoleInterval = std::chrono::milliseconds(250);
constexpr auto kLogInterval = std::chrono::seconds(5);

} // namespace

ProgressLine::ProgressLine(std::wstring subject, Start start)
    : subject_(std::move(subject)),
      console_(StandardErrorIsConsole()),
      start_(Clock::now()),
      quietStart_(start == kFromTheStart ? Clock::duration::zero() : Clock::duration(kQuietStart))
{
}

ProgressLine::~ProgressLine()
{
    if (shown_ && console_) {
        WriteToStandardError(L"\n");
    }
}

void ProgressLine::Update(ExportStep step, std::uint64_t done, std::uint64_t total)
{
    const Clock::time_point now = Clock::now();
    const bool newStep = step != lastStep_;
    // A new step shows at once after the quiet start; the same step repeats at most every 250 ms
    // in a console and every 5 s elsewhere.
    if (now - start_ < quietStart_ || (!newStep && now - lastShown_ < (console_ ? kConsoleInterval : kLogInterval))) {
        return;
    }
    lastShown_ = now;
    lastStep_ = step;
    wchar_t amount[96] = {};
    // 1,500,000 of 3,000,000 gives " 50% (1.5 of 3.0 MB)"; a zero total omits the amount.
    if (total > 0) {
        std::swprintf(amount, std::size(amount), L" %3u%% (%.1f of %.1f MB)",
                      static_cast<unsigned>(done * 100 / total), static_cast<double>(done) / 1e6,
                      static_cast<double>(total) / 1e6);
    }
    const std::wstring text = L"rigsmith: " + subject_ + L": " + Utf8ToWide(ExportStepText(step)) + amount;
    WriteToStandardError(console_ ? L"\r" + text + L"   " : text + L"\n");
    shown_ = true;
}
