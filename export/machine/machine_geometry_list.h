#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "machine/definition_contents.h"

// Every distinct geometry file of a (merged) machine definition that the
// export stores, in the export's order, each under its entry name (the first
// spelling, as the export names it; the colour is the first one given):
// "config.json", empty paths and paths that would leave the machine are left
// out, as the export leaves them out. At most kMostGeometryFiles.
std::vector<GeometryReference> GeometryReferencesOf(const Json::Value& definition);

// The machine's unit of length, from "Units" of its definition's "Header".
enum class MachineUnit { kUnknown, kMillimetre, kInch };
MachineUnit MachineUnitOf(const Json::Value& definition);

// A geometry file of a machine on disk, where the export finds it.
struct MachineGeometryFile {
    GeometryReference reference; // its path is the file's entry name
    std::wstring file;           // where the export reads it; empty when it is missing or cannot be read
};

struct MachineGeometryList {
    std::wstring machineName;
    MachineUnit unit = MachineUnit::kUnknown;
    std::vector<MachineGeometryFile> files;
};

// The geometry files that exporting the machine document at `documentPath`
// would store: the document merged with its machine folder's user
// configuration, as the export merges them, and its files found as the export
// finds them (ResolveGeometry). Fails as the export's
// preparation fails on the documents (kUnreadableFile, kMissingConfiguration,
// kJsonSyntax, kInvalidMachine).
Result<MachineGeometryList> ReadMachineGeometryList(const std::wstring& documentPath);
