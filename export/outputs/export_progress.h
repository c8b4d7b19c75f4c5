#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/status.h"
#include "format/archive_writer.h"

// The steps of an export that a person sees, in their order.
enum class ExportStep {
    kNone,                     // nothing reported yet
    kChecking,                 // checking the machine before the export
    kReadingGeometry,          // reading the document and its geometry files
    kCompressingMachine,       // the machine's payload
    kCompressingConfiguration, // the installed configuration's payload
    kCompressingBundle,        // the bundle around both payloads
    kWriting,                  // writing the files in place
};

// The step as a person reads it, in lower case ("compressing the machine");
// empty for kNone.
std::string_view ExportStepText(ExportStep step);

// How far a long export step has got: the step, the bytes it has done and the
// bytes it has in all. Called on the exporting thread, at least every few
// megabytes; an empty function reports nothing. Its answer is whether to go
// on: false cancels the export, which then stops within the next slice of
// work, writes nothing and fails with the reason kExportCancelled.
using ExportProgress = std::function<bool(ExportStep step, std::uint64_t done, std::uint64_t total)>;

inline constexpr char kExportCancelled[] = "the export was cancelled";

// The user cancelled: kCancelled with kExportCancelled.
Status CancelledExport();

// Reports to `progress` when there is one; false when it asks to stop.
inline bool ReportProgress(const ExportProgress& progress, ExportStep step, std::uint64_t done, std::uint64_t total)
{
    return !progress || progress(step, done, total);
}

// The archive writer's progress in bytes, passed on to `progress` as `step`;
// empty when `progress` is.
ArchiveProgress StepProgress(ExportProgress progress, ExportStep step);
