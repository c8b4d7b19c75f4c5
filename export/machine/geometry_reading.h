#pragma once

#include <optional>
#include <string>

#include "common/bytes.h"
#include "common/status.h"
#include "files/whole_file.h"
#include "machine/checked_geometry.h"
#include "machine/geometry_resolution.h"

// Reading the geometry files that ResolveGeometry found, each once per export:
// the check before an export reads a file's bytes through its STL check (and
// keeps them for the export when there is room), the export takes those bytes
// or, when the check kept none, reads the file itself.

// "cannot read the geometry file "<path>": <why>" (kUnreadableFile).
Status GeometryReadFailure(const std::wstring& path, const std::string& why);

// The file at `path` is no longer the one that was checked (kUnreadableFile):
// the export never ships what nobody checked.
Status GeometryChangedFailure(const std::wstring& path);

// What the check learnt from a file's bytes.
struct GeometryContent {
    FileReadResult read;                 // how reading ended
    std::optional<std::string> notAnStl; // why the file is not a valid STL, when it was read and is not
};

// Reads the found file in pieces through StlFileCheck. `keep`, when given,
// receives the file's stamp, with its bytes when they fit its bound.
GeometryContent CheckGeometryContent(const GeometryFile& file, CheckedGeometry* keep);

// The first reason the resolution stops an export: a file that is there but
// cannot be read, a file too large for the archive, or more files than
// kMostGeometryFiles. Files missing or outside the machine do not stop it:
// the export leaves them out.
Status GeometryStopsExport(const GeometryResolution& resolution);

// The bytes the export stores for a found file (GeometryPlace::kFound): those
// the check kept in `checked`, or the file read whole. Fails when the file
// cannot be read (with the system's reason and its path), or when the check
// read it and it changed since (its size or time stamp differs): the export
// never ships bytes other than those checked, nor an entry in place of a file
// it could not read. An empty file gives no bytes.
Result<Bytes> ReadGeometryForExport(const GeometryFile& file, CheckedGeometry* checked);
