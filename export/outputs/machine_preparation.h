#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/status.h"
#include "format/archive_writer.h"
#include "format/file_set.h"
#include "machine/checked_geometry.h"
#include "machine/geometry_resolution.h"
#include "outputs/export_progress.h"

// The orientation text that leaves the machine's orientation as it is (what
// the export dialog passes).
inline constexpr wchar_t kUnchangedOrientation[] = L"Don't change";

// The two signed payloads of a machine export.
struct PreparedMachine {
    Bytes machinePayload;       // signed archive of "config.json" and every geometry file found
    Bytes configurationPayload; // signed archive of "config.json" alone
};

// What a machine export archives, found before anything is compressed: the
// prepared definition text and the geometry files, which are read only as
// they are compressed, so that no machine is ever held whole.
struct MachineContents {
    std::string definitionText; // the entry "config.json"
    // Entry name (the first spelling of the file, as ResolveGeometry names
    // it) to the file found for it, with its stamp when it was found.
    std::map<std::string, GeometryFile, std::less<>> geometryFiles;
    // What the check before this export read of the geometry, when it ran:
    // its bytes are taken instead of reading a file again (and given up once
    // taken), its stamps compared. Not owned.
    CheckedGeometry* checked = nullptr;
};

// PrepareMachineExport up to the archives: reads the documents, merges,
// writes the definition text and finds the geometry files (ResolveGeometry).
// Fails as PrepareMachineExport, short of the archives' and signing's failures.
Result<MachineContents> ReadMachineContents(const std::wstring& documentPath, const std::wstring& orientation,
                                            std::wstring* guid = nullptr, const ExportProgress& progress = {});

// Writes the machine archive's entries in their order: "config.json" and
// every geometry file, each read in pieces as it is compressed
// (kCompressingMachine progress by the byte), or taken from what the check
// before the export kept of it (MachineContents::checked). Fails when a file found cannot
// be read whole, or is no longer the file that was found or checked (its size
// or time stamp changed: kUnreadableFile), as the archive does, or kCancelled.
Status WriteMachineEntries(const MachineContents& machine, ArchiveWriter& archive,
                           const ExportProgress& progress = {});

// `status` as it was, unless it says an archive would be too large
// (kTooLarge): then it names the archive, "<archive> would be larger than 4 GiB".
Status NamedArchiveFailure(const Status& status, std::string_view archive);

// The configuration archive's one entry, "config.json".
Status WriteConfigurationEntries(const MachineContents& machine, ArchiveWriter& archive);

// Reads the machine document at `documentPath` and the "config.json" of its
// machine folder, merges the user's geometry, sets the header's GUID and
// orientation, and archives and signs the result with every geometry file its
// "Path" values name (ResolveGeometry: looked up in the machine folder, then
// beside the document; one entry per file as Windows names files).
//
// orientation: "Vertical", "Horizontal" or "Lathe" set the header's
//   "Orientation"; any other text (the dialog passes "Don't change") leaves it.
// guid: nullptr leaves the header's "GUID" alone; a non-empty text is written
//   into it; an empty text receives the header's GUID.
//
// A "Path" that would leave the machine (IsGeometryPathInsideMachine) is never
// read: like a geometry file not found, it is left out.
//
// checked: what the check before this export (CheckMachine with
//   CheckUse::kBeforeExport) read of the geometry; the export takes the bytes
//   it kept instead of reading the files again, and fails when a file has
//   changed since. nullptr: every file is read here, once.
//
// Fails when a document cannot be read or is larger than 64 MiB (kUnreadableFile), the machine folder
// has no readable "config.json" (kMissingConfiguration), a document is not
// JSON (kJsonSyntax, with the line and column), the document's root,
// "MachineDefinition" or "Header" is not an object or an empty `guid` is to
// receive a "GUID" that is not text, the merge fails (MergeUserConfiguration), or
// the definition text cannot be written so that it reads back as the machine
// (WriteDefinitionText) (kInvalidMachine), a geometry file that is there cannot
// be read, is larger than 4 GiB or changed since it was found or checked, or the
// machine names more than kMostGeometryFiles of them (kUnreadableFile,
// kTooLarge, kInvalidMachine), the key cannot be
// loaded or signing fails (kSigning), an archive would not fit its 32-bit
// lengths (kTooLarge), or `progress` cancels (kCancelled). Nothing is written
// to disk.
Result<PreparedMachine> PrepareMachineExport(const std::wstring& documentPath, const std::wstring& orientation,
                                     std::wstring* guid = nullptr, const ExportProgress& progress = {},
                                     CheckedGeometry* checked = nullptr);
