/*
 * Builds a machine bundle file. It reads the export inputs, prepares the signed machine and
 * configuration payloads, assembles them with the machine name and the optional post file into one
 * bundle, and writes that bundle over the target path. Each step's failing status is returned as
 * it is, and any standard exception becomes a kUnexpected failure.
 */
#include "machine_bundle.h"

#include <exception>
#include <optional>
#include <utility>

#include "export_inputs.h"
#include "file_replacement.h"
#include "machine_bundle_assembly.h"
#include "machine_paths.h"
#include "machine_preparation.h"
#include "text_encoding.h"

ExportStatus WriteMachineBundle(const std::wstring& documentPath, const std::wstring& outputPath,
                                const std::wstring& orientation, const std::wstring& postPath, std::wstring* guid,
                                const ExportProgress& progress)
{
    try {
        ExportResult<ExportInputs> inputs = ReadExportInputs(documentPath, postPath);
        if (!inputs) {
            return inputs.Status();
        }
        const MachineDocumentNames& names = inputs->names;
        ExportResult<PreparedMachine> prepared = PrepareMachineExport(documentPath, orientation, guid, progress);
        if (!prepared) {
            return prepared.Status();
        }
        const ExportResult<Bytes> bundle = AssembleMachineBundle(std::move(*prepared), WideToUtf8(names.machineName),
                                                                 std::move(inputs->post), progress);
        if (!bundle) {
            return bundle.Status();
        }
        const std::wstring target = BundleOutputPath(outputPath, names.machineName);
        // Progress is asked once more after assembly, so a stop requested at this point returns
        // before the target file is touched.
        if (!ReportProgress(progress, "writing", 0, 0)) {
            return CancelledExport();
        }
        return WriteFileReplacing(target, *bundle);
    } catch (const std::exception& e) {
        return ExportStatus::Failure(ExportFailureKind::kUnexpected, std::string("the export failed: ") + e.what());
    }
}
