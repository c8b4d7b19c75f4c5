#include "outputs/machine_installation.h"

#include <windows.h>

#include <exception>
#include <optional>

#include "common/app_data.h"
#include "common/path_probe.h"
#include "common/text_encoding.h"
#include "machine/machine_paths.h"
#include "outputs/export_inputs.h"
#include "outputs/file_replacement.h"
#include "outputs/machine_preparation.h"

namespace {

// Names that differ only in letter case are one file here.
bool SameFileName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

} // namespace

std::wstring GetSimulatorMachineFolder()
{
    const std::wstring appData = ReadAppDataFolder();
    if (appData.empty()) {
        return {};
    }
    const std::wstring folder = appData + L"\\Torla Pelora\\MachineCfg\\";
    return IsExistingFolder(folder) ? folder : std::wstring();
}

Status InstallMachine(const std::wstring& documentPath, const std::wstring& targetFolder,
                            const std::wstring& orientation, const std::wstring& postPath, std::wstring* guid,
                            const ExportProgress& progress, CheckedGeometry* checked)
{
    try {
        const Result<ExportInputs> inputs = ReadExportInputs(documentPath, postPath);
        if (!inputs) {
            return inputs.Status();
        }
        const MachineDocumentNames& names = inputs->names;
        const std::optional<PostFile>& post = inputs->post;
        const std::wstring machineFile = names.machineName + L".TorlaSim";
        const std::wstring configurationFile = machineFile + L"Cfg";
        const std::wstring postName = FileNameOfPath(postPath);
        if (post && (SameFileName(postName, machineFile) || SameFileName(postName, configurationFile))) {
            return Status::Failure(FailureKind::kInvalidPost,
                                         "the post file " + WideToUtf8(postName) +
                                             " has the name of a machine file; rename it");
        }
        const Result<PreparedMachine> prepared = PrepareMachineExport(documentPath, orientation, guid, progress, checked);
        if (!prepared) {
            return prepared.Status();
        }
        std::wstring machineFolder = targetFolder;
        if (!machineFolder.empty() && machineFolder.back() != L'\\' && machineFolder.back() != L'/') {
            machineFolder += L'\\';
        }
        machineFolder += names.machineName + L'\\';
        // The last point to stop at: nothing has been made on disk yet.
        if (!ReportProgress(progress, ExportStep::kWriting, 0, 0)) {
            return CancelledExport();
        }
        if (Status folder = CreateFolderTree(machineFolder); !folder) {
            return folder;
        }
        if (Status written = WriteFileReplacing(machineFolder + machineFile, prepared->machinePayload); !written) {
            return written;
        }
        if (Status written = WriteFileReplacing(machineFolder + configurationFile, prepared->configurationPayload);
            !written) {
            return written;
        }
        return post ? WriteFileReplacing(machineFolder + postName, post->bytes) : Status();
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected,
                                     std::string("the installation failed: ") + e.what());
    }
}
