#include "outputs/machine_bundle.h"

#include <exception>
#include <optional>
#include <utility>

#include "common/text_encoding.h"
#include "machine/machine_paths.h"
#include "outputs/export_inputs.h"
#include "outputs/file_replacement.h"
#include "outputs/machine_bundle_assembly.h"
#include "outputs/machine_preparation.h"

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
        Result<PreparedMachine> prepared = PrepareMachineExport(documentPath, orientation, guid, progress, checked);
        if (!prepared) {
            return prepared.Status();
        }
        const Result<Bytes> bundle = AssembleMachineBundle(std::move(*prepared), WideToUtf8(names.machineName),
                                                                 std::move(inputs->post), progress);
        if (!bundle) {
            return bundle.Status();
        }
        const std::wstring target = BundleOutputPath(outputPath, names.machineName);
        if (!ReportProgress(progress, ExportStep::kWriting, 0, 0)) {
            return CancelledExport();
        }
        return WriteFileReplacing(target, *bundle);
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected, std::string("the export failed: ") + e.what());
    }
}
