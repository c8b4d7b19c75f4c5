/*
 * Names export steps for display and turns an export progress callback into an archive progress
 * callback bound to one step, so archiving code can report and be cancelled without knowing its
 * step.
 */
#include "outputs/export_progress.h"

#include <utility>

std::string_view ExportStepText(ExportStep step)
{
    switch (step) {
    case ExportStep::kNone:
        return {};
    case ExportStep::kChecking:
        return "checking the machine";
    case ExportStep::kReadingGeometry:
        return "reading geometry";
    case ExportStep::kCompressingMachine:
        return "compressing the machine";
    case ExportStep::kCompressingConfiguration:
        return "compressing the configuration";
    case ExportStep::kCompressingBundle:
        return "compressing the bundle";
    case ExportStep::kWriting:
        return "writing";
    }
    return {};
}

ArchiveProgress StepProgress(ExportProgress progress, ExportStep step)
{
    // An empty progress gives an empty result, so callers can still tell that nothing is
    // listening.
    if (!progress) {
        return {};
    }
    return [progress = std::move(progress), step](std::uint64_t done, std::uint64_t total) {
        return progress(step, done, total);
    };
}

Status CancelledExport() { return Status::Failure(FailureKind::kCancelled, kExportCancelled); }
