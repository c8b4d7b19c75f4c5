/*
 * Adds up the time of each phase in process-wide atomic nanosecond counters, while each thread
 * keeps in thread-local state the phase it is in and since when. A PhaseScope switches its thread
 * to its own phase when it is made and back to the saved outer phase when it ends. Each switch
 * adds the elapsed time to the phase being left, so nested scopes take their time out of the
 * enclosing one.
 */
#include "outputs/export_phase_times.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

std::array<std::atomic<std::int64_t>, kExportPhaseCount> g_nanoseconds{};

// The phase this thread is in (-1: none) and since when it has been counted.
thread_local int t_phase = -1;
thread_local Clock::time_point t_since;

// Counts the time since the last switch to the current phase and starts anew.
void Switch(int phase) noexcept
{
    const Clock::time_point now = Clock::now();
    // A phase of -1 means none, so a thread's time outside any scope is counted nowhere.
    if (t_phase >= 0) {
        g_nanoseconds[static_cast<std::size_t>(t_phase)] +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - t_since).count();
    }
    t_phase = phase;
    t_since = now;
}

} // namespace

std::string_view ExportPhaseName(ExportPhase phase)
{
    switch (phase) {
    case ExportPhase::kCheck:
        return "check";
    case ExportPhase::kReading:
        return "reading";
    case ExportPhase::kPayload:
        return "payload";
    case ExportPhase::kOuterArchive:
        return "outer archive";
    case ExportPhase::kSigning:
        return "signing";
    case ExportPhase::kWriting:
        return "writing";
    }
    return {};
}

PhaseScope::PhaseScope(ExportPhase phase) noexcept : outer_(t_phase)
{
    Switch(static_cast<int>(phase));
}

PhaseScope::~PhaseScope()
{
    Switch(outer_);
}

std::array<double, kExportPhaseCount> ExportPhaseSeconds()
{
    std::array<double, kExportPhaseCount> seconds{};
    for (std::size_t i = 0; i < kExportPhaseCount; ++i) {
        seconds[i] = static_cast<double>(g_nanoseconds[i].load()) / 1e9;
    }
    return seconds;
}
