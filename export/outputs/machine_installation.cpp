/*
 * Installation reads the export inputs (names and optional post) and prepares both signed payloads
 * entirely in memory before it touches the disk. Only then does it work out the machine's own
 * folder under the target, create the folder tree, and hand the two payloads plus any post copy to
 * WriteFilesReplacing as one set. GetSimulatorMachineFolder is a separate lookup for a default
 * target. Any exception from these steps becomes a kUnexpected failure. A failed write removes the
 * machine folder only when this call made it.
 */
#include "outputs/machine_installation.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <vector>

#include "common/app_data.h"
#include "common/path_probe.h"
#include "machine/machine_paths.h"
#include "outputs/export_inputs.h"
#include "outputs/file_replacement.h"
#include "outputs/machine_preparation.h"

std::wstring GetSimulatorMachineFolder()
{
    const std::wstring appData = ReadAppDataFolder();
    // An empty result means APPDATA could not be read, so the caller gets an empty path rather
    // than a folder built on nothing.
    if (appData.empty()) {
        return {};
    }
    const std::wstring folder = appData + L"\\Torla Pelora\\MachineCfg\\";
    // The folder is returned only if it is present on disk, so a user without the simulator's
    // folder gets an empty text.
    return IsExistingFolder(folder) ? folder : std::wstring();
}

Status InstallMachine(const std::wstring& documentPath, const std::wstring& targetFolder,
                            const std::wstring& orientation, const std::wstring& postPath, std::wstring* guid,
                            const ExportProgress& progress, CheckedGeometry* checked)
{
    try {
        // Inputs are read first, so an unreadable post file fails before the payloads are archived
        // and signed.
        const Result<ExportInputs> inputs = ReadExportInputs(documentPath, postPath);
        if (!inputs) {
            return inputs.Status();
        }
        const MachineDocumentNames& names = inputs->names;
        const std::optional<PostFile>& post = inputs->post;
        const std::wstring machineFile = names.machineName + L".TorlaSim";
        // The configuration file's name is the machine file's name with "Cfg" appended, so the two
        // always carry the same machine name.
        const std::wstring configurationFile = machineFile + L"Cfg";
        const Result<PreparedMachine> prepared = PrepareMachineExport(documentPath, orientation, guid, progress, checked);
        if (!prepared) {
            return prepared.Status();
        }
        std::wstring machineFolder = targetFolder;
        // A separator is added only when the target does not already end in one. An empty target
        // stays empty here, so machineFolder becomes relative, just the machine name and a
        // backslash.
        if (!machineFolder.empty() && machineFolder.back() != L'\\' && machineFolder.back() != L'/') {
            machineFolder += L'\\';
        }
        machineFolder += names.machineName + L'\\';
        // The last point to stop at: nothing has been made on disk yet.
        if (!ReportProgress(progress, ExportStep::kWriting, 0, 0)) {
            return CancelledExport();
        }
        // This is recorded before CreateFolderTree runs, so that after a failed write only a
        // folder this call created is removed.
        const bool folderExisted = IsExistingFolder(machineFolder);
        if (Status folder = CreateFolderTree(machineFolder); !folder) {
            return folder;
        }
        // One set: a simulator that holds one of the files open must not be
        // left with a new machine file beside an old configuration.
        std::vector<FileContent> files = {{machineFolder + machineFile, prepared->machinePayload},
                                          {machineFolder + configurationFile, prepared->configurationPayload}};
        if (post) {
            // The copy is named after the last part of postPath, not after anything inside the
            // post.
            files.push_back({machineFolder + FileNameOfPath(postPath), post->bytes});
        }
        Status written = WriteFilesReplacing(files);
        // RemoveDirectoryW removes only an empty folder, so a folder that still holds files stays
        // in place.
        if (!written && !folderExisted) {
            ::RemoveDirectoryW(machineFolder.c_str()); // only when nothing else went into it
        }
        return written;
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected,
                                     std::string("the installation failed: ") + e.what());
    }
}
