#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

// A geometry file that a machine definition names, with the display colour
// given beside its "Path".
struct GeometryReference {
    std::string path;                    // the "Path" text as written (UTF-8)
    std::optional<std::uint32_t> colour; // 0xRRGGBB from "Colour", when it is one
};

// Every distinct geometry "Path" of a (merged) machine definition that the
// export stores, in the export's order: objects before their members, members
// in ascending byte order, elements in order; "config.json", empty paths and
// paths that would leave the machine (IsGeometryPathInsideMachine) are left
// out, as the export leaves them out. A path named twice keeps the first
// colour given. At most kMostGeometryReferences.
std::vector<GeometryReference> GeometryReferencesOf(const Json::Value& definition);
inline constexpr std::size_t kMostGeometryReferences = 10000;

// A colour as machine documents store it: "0xRRGGBB" (or "#RRGGBB"), either
// case, or a number up to 0xFFFFFF.
std::optional<std::uint32_t> ParseGeometryColour(const Json::Value& value);

// The machine's unit of length, from "Units" of its definition's "Header".
enum class MachineUnit { kUnknown, kMillimetre, kInch };
MachineUnit MachineUnitOf(const Json::Value& definition);

// A geometry file of a machine on disk, where the export finds it.
struct MachineGeometryFile {
    GeometryReference reference;
    std::wstring file; // the machine folder's file, else the one beside the document; empty when neither exists
};

struct MachineGeometryList {
    std::wstring machineName;
    MachineUnit unit = MachineUnit::kUnknown;
    std::vector<MachineGeometryFile> files;
};

// The geometry files that exporting the machine document at `documentPath`
// would store: the document merged with its machine folder's user
// configuration, as the export merges them. Fails as the export's
// preparation fails on the documents (kUnreadableFile, kMissingConfiguration,
// kJsonSyntax, kInvalidMachine).
Result<MachineGeometryList> ReadMachineGeometryList(const std::wstring& documentPath);
