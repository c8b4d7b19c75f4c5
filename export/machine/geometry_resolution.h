#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "files/file_presence.h"
#include "machine/definition_contents.h"
#include "machine/machine_paths.h"

// Where each geometry file of a machine is: the one answer that the check
// before an export, the export dialog's warning and the export itself all
// take, so that what the check reports missing is exactly what the export
// leaves out, and what it passes is what the export stores.

enum class GeometryPlace {
    kFound,          // the file is at `path`; the export stores it
    kMissing,        // in neither folder; the export leaves it out
    kOutsideMachine, // the "Path" leads outside the machine (IsGeometryPathInsideMachine); never read, left out
    kUnreadable,     // there at `path`, but the system refuses to open it (`why`); the export fails
    kTooLarge,       // at `path`, larger than an archive entry can hold (4 GiB); the export fails
};

// One geometry file, however many "Path" values name it.
struct GeometryFile {
    // The entry the export stores it under: the first spelling, normalised
    // (GeometryEntryName); for a path outside the machine, the path as written.
    std::string entryName;
    GeometryReference reference; // the first "Path" that names it, and its component
    GeometryPlace place = GeometryPlace::kMissing;
    std::wstring path;       // where it is (kFound, kUnreadable, kTooLarge)
    std::string why;         // kUnreadable: the system's words
    FileStamp stamp;         // kFound, kTooLarge: when the file was looked at
};

// The most geometry files a machine may name. Real machines have dozens;
// looking each one up costs a visit to the disk.
inline constexpr std::size_t kMostGeometryFiles = 10000;

struct GeometryResolution {
    std::vector<GeometryFile> files; // in the definition's order, one per file
    // Files named beyond kMostGeometryFiles, which were not looked up; the
    // export refuses such a machine.
    std::size_t filesBeyondBound = 0;
};

// Looks up each file that `references` name (the "Path" values of a merged
// definition, in its order) the way Windows names files: "parts/a.stl",
// "parts\a.stl", ".\parts\a.stl" and "PARTS\A.STL" are one file, stored once
// under the name of its first spelling. A file is looked for in the machine
// folder, then relative to the document's folder; the first place that has
// it is where it is, even when it cannot be read there. A "Path" that is
// empty or names the definition's own entry "config.json" names no geometry.
GeometryResolution ResolveGeometry(const std::vector<GeometryReference>& references, const MachineDocumentNames& names);

// The entry that holds the definition text in the machine payload.
inline constexpr char kDefinitionEntry[] = "config.json";
