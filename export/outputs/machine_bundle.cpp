/*
 * Exports a machine document as one bundle file. It reads the export inputs and the machine's
 * contents, opens a streamed output file for the target path, streams the signed bundle into it,
 * gives the progress callback one last chance to cancel, and then commits the file. Any failure or
 * cancellation returns before the commit, and an exception becomes an unexpected failure carrying
 * its message.
 */
#include "outputs/machine_bundle.h"

#include <exception>
#include <optional>
#include <utility>

#include "common/text_encoding.h"
#include "machine/machine_paths.h"
#include "outputs/export_inputs.h"
#include "outputs/export_phase_times.h"
#include "outputs/machine_bundle_assembly.h"
#include "outputs/machine_preparation.h"
#include "outputs/streamed_output_file.h"

Status WriteMachineBundle(const std::wstring& documentPath, const std::wstring& outputPath,
                          const std::wstring& orientation, const std::wstring& postPath, std::wstring* guid,
                          const ExportProgress& progress, CheckedGeometry* checked)
{
    try {
        Result<ExportInputs> inputs = ReadExportInputs(documentPath, postPath);
        if (!inputs) {
            return inputs.Status();
        }
        const MachineDocumentNames& names = inputs->names;
        Result<MachineContents> machine = ReadMachineContents(documentPath, orientation, guid, progress);
        if (!machine) {
            return machine.Status();
        }
        // The caller's CheckedGeometry pointer, which may be null, travels with the contents into
        // the streaming.
        machine->checked = checked;
        const std::wstring target = BundleOutputPath(outputPath, names.machineName);
        // The bundle goes into its file as it is made; the file takes the
        // target's place only once it is complete, and goes when it is not.
        Result<std::unique_ptr<StreamedOutputFile>> file = [&] {
            const PhaseScope writing(ExportPhase::kWriting);
            return StreamedOutputFile::Create(target);
        }();
        if (!file) {
            return file.Status();
        }
        if (Status made = StreamMachineBundle(*machine, WideToUtf8(names.machineName), inputs->post, **file, progress);
            !made) {
            return made;
        }
        // A last report under kWriting, with zero counts, after every byte is streamed; cancelling
        // here returns before Commit, so the target is untouched.
        if (!ReportProgress(progress, ExportStep::kWriting, 0, 0)) {
            return CancelledExport();
        }
        const PhaseScope writing(ExportPhase::kWriting);
        return (*file)->Commit();
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected, std::string("the export failed: ") + e.what());
    }
}
