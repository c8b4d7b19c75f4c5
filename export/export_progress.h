#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// How far a long export step has got: the step's name ("compressing the
// machine", ...), the bytes it has done and the bytes it has in all. Called on
// the exporting thread, at least every few megabytes; an empty function
// reports nothing. Its answer is whether to go on: false cancels the export,
// which then stops within the next slice of work, writes nothing and fails
// with the reason kExportCancelled.
using ExportProgress = std::function<bool(std::string_view step, std::uint64_t done, std::uint64_t total)>;

inline constexpr char kExportCancelled[] = "the export was cancelled";

// Reports to `progress` when there is one; false when it asks to stop.
inline bool ReportProgress(const ExportProgress& progress, std::string_view step, std::uint64_t done,
                           std::uint64_t total)
{
    return !progress || progress(step, done, total);
}
