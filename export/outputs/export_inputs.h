#pragma once

#include <optional>
#include <string>

#include "common/status.h"
#include "machine/machine_paths.h"
#include "outputs/post_file.h"

// What both exports take from their arguments before preparing anything: the
// names derived from the machine document and the post file, if one is given.
struct ExportInputs {
    MachineDocumentNames names;
    std::optional<PostFile> post;
};

// Fails when the document's file name gives no machine name (kInvalidMachine),
// a given post file cannot be read (as ReadPostFile) or has the name of one of
// the machine's payloads (as CheckPostName).
Result<ExportInputs> ReadExportInputs(const std::wstring& documentPath, const std::wstring& postPath);
