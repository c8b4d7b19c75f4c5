/*
 * Installs a machine straight into a folder rather than into a bundle. It reads the inputs,
 * rejects a post file whose name collides with the machine or configuration file, prepares the
 * signed payloads, creates a folder named after the machine under the target, and writes the
 * machine file, its configuration file and any post file there. GetSimulatorMachineFolder gives
 * the default target under the application data folder, and is empty when that folder is absent.
 * Failures come back as false, with their text put through `failure`.
 */
#include "machine_installation.h"

#include <windows.h>

#include <exception>
#include <optional>

#include "app_data.h"
#include "export_failure.h"
#include "export_inputs.h"
#include "file_replacement.h"
#include "machine_paths.h"
#include "machine_preparation.h"
#include "path_probe.h"
#include "text_encoding.h"

namespace {

// Names that differ only in letter case are one file here.
bool SameFileName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool WriteInto(const std::wstring& folder, const std::wstring& name, std::span<const std::uint8_t> bytes,
               std::string* failure)
{
    return WriteFileReplacing(folder + name, bytes) || Fail(failure, "cannot write " + WideToUtf8(folder + name));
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

bool InstallMachine(const std::wstring& documentPath, const std::wstring& targetFolder,
                    const std::wstring& orientation, const std::wstring& postPath, std::wstring* guid,
                    const ExportProgress& progress, std::string* failure)
{
    try {
        const std::optional<ExportInputs> inputs = ReadExportInputs(documentPath, postPath, failure);
        if (!inputs) {
            return false;
        }
        const MachineDocumentNames& names = inputs->names;
        const std::optional<PostFile>& post = inputs->post;
        const std::wstring machineFile = names.machineName + L".TorlaSim";
        const std::wstring configurationFile = machineFile + L"Cfg";
        const std::wstring postName = FileNameOfPath(postPath);
        // The post file goes into the same folder as the payloads, so a post file named like
        // either of them in any letter case would overwrite it.
        if (post && (SameFileName(postName, machineFile) || SameFileName(postName, configurationFile))) {
            return Fail(failure, "the post file " + WideToUtf8(postName) + " has the name of a machine file");
        }
        const PreparedMachine prepared = PrepareMachineExport(documentPath, orientation, guid, progress);
        if (!prepared.ok) {
            return Fail(failure, prepared.failure);
        }
        std::wstring machineFolder = targetFolder;
        // A separator is added only when it is missing, so "C:\Machines" and "C:\Machines\" both
        // become "C:\Machines\<name>\". An empty target gives a relative folder named after the
        // machine.
        if (!machineFolder.empty() && machineFolder.back() != L'\\' && machineFolder.back() != L'/') {
            machineFolder += L'\\';
        }
        machineFolder += names.machineName + L'\\';
        if (!CreateFolderTree(machineFolder)) {
            return Fail(failure, "cannot create the folder " + WideToUtf8(machineFolder));
        }
        if (!ReportProgress(progress, "writing", 0, 0)) {
            return Fail(failure, kExportCancelled);
        }
        // The chain stops at the first write that fails, and files already written stay in place.
        // A post file is written only when one was given.
        return WriteInto(machineFolder, machineFile, prepared.machinePayload, failure) &&
               WriteInto(machineFolder, configurationFile, prepared.configurationPayload, failure) &&
               (!post || WriteInto(machineFolder, postName, post->bytes, failure));
    } catch (const std::exception& e) {
        return Fail(failure, std::string("the installation failed: ") + e.what());
    }
}
