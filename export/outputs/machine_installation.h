#pragma once

#include <string>

#include "common/status.h"
#include "machine/checked_geometry.h"
#include "outputs/export_progress.h"

// The simulator's machine folder of the current user, "%APPDATA%\Torla
// Pelora\MachineCfg\" (ending with a backslash), when it exists as a folder;
// otherwise empty. An unset or empty APPDATA, or one of 260 characters or
// more, means there is none.
std::wstring GetSimulatorMachineFolder();

// Installs the machine document at `documentPath` into `targetFolder` (the
// simulator's machine folder): the folder named after the machine receives
// <machine>.TorlaSim, <machine>.TorlaSimCfg and, when `postPath` is not
// empty, a copy of the post file; other files there stay. The files are
// replaced as one set, each only by a complete new one: when one of them cannot
// be (the simulator holds it open, the disk is full), every one is as it was
// before, and a machine folder that this installation made is removed again.
//
// orientation, guid and checked: as for PrepareMachineExport.
// Fails, with the reason, when the preparation fails, the machine name is
// empty, a given post file cannot be read or is named like a payload file
// (ignoring case, as Windows does), `progress` cancels, or a folder or file
// cannot be written; the reason then names the file and says why.
Status InstallMachine(const std::wstring& documentPath, const std::wstring& targetFolder,
                            const std::wstring& orientation, const std::wstring& postPath, std::wstring* guid,
                            const ExportProgress& progress = {}, CheckedGeometry* checked = nullptr);
