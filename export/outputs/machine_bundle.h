#pragma once

#include <string>

#include "common/status.h"
#include "machine/checked_geometry.h"
#include "outputs/export_progress.h"

// Exports the machine document at `documentPath` as one bundle file that the
// simulator's Machine Installer accepts on any computer: the signed archive of
// the machine payload, the configuration payload and the post file (when
// `postPath` is not empty). The file is `outputPath` when that ends in
// ".TorlaSimBundle", otherwise the machine's name with that extension in
// `outputPath`'s folder; missing folders are made, and an existing file is
// replaced only by a complete new one.
//
// orientation, guid and checked: as for PrepareMachineExport.
// Fails, with the reason, when the preparation fails, the document's machine
// name is empty, a given post file cannot be read or is named like a payload,
// `progress` cancels, or the file cannot be written; nothing is then written
// and any earlier file at that path is unchanged.
Status WriteMachineBundle(const std::wstring& documentPath, const std::wstring& outputPath,
                                const std::wstring& orientation, const std::wstring& postPath, std::wstring* guid,
                                const ExportProgress& progress = {}, CheckedGeometry* checked = nullptr);
