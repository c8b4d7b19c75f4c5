/*
 * Turns a machine document into two signed payloads. It reads the document and the machine
 * folder's user configuration, merges the configuration's geometry into the definition, writes the
 * GUID and orientation into the header, and serialises the definition. The machine payload
 * archives that text as "config.json" together with each geometry file the definition refers to,
 * while the configuration payload holds only the text. One loaded key and one random pool sign
 * both archives, and any standard exception becomes a kUnexpected failure.
 */
#include "machine_preparation.h"

#include <cryptopp/osrng.h>

#include <array>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "cancel_watch.h"
#include "component_search.h"
#include "definition_text.h"
#include "file_set_archive.h"
#include "geometry_path_rule.h"
#include "json_document.h"
#include "machine_json_file.h"
#include "machine_paths.h"
#include "signed_container.h"
#include "signing_key.h"
#include "text_encoding.h"
#include "user_configuration.h"
#include "whole_file.h"

namespace {

// Both archives hold the definition text under this name. A geometry path equal to it is skipped,
// so a file never replaces the text.
constexpr char kDefinitionEntry[] = "config.json";

// Only these orientations are written into the header; any other value leaves the document's
// "Orientation" as it is.
constexpr std::array<std::wstring_view, 3> kOrientations = {L"Vertical", L"Horizontal", L"Lathe"};

// Writes the export's GUID and orientation into the definition's "Header",
// which is made (as null, becoming an object once a member is set) when it is missing.
ExportStatus UpdateHeader(Json::Value& definition, const std::wstring& orientation, std::wstring* guid)
{
    Json::Value& header = definition["Header"];
    if (!header.isNull() && !header.isObject()) {
        return ExportStatus::Failure(ExportFailureKind::kInvalidMachine, "the machine's \"Header\" is not an object");
    }
    // A non-empty GUID that is passed in overwrites the header's GUID. An empty one is filled from
    // the header instead, and a missing "GUID" member counts as empty text, so it yields an empty
    // GUID.
    if (guid != nullptr) {
        if (!guid->empty()) {
            header["GUID"] = WideToUtf8(*guid);
        } else {
            const Json::Value* current = FindMember(std::as_const(header), "GUID");
            const std::optional<std::string> text = current != nullptr ? JsonText(*current) : std::string();
            if (!text) {
                return ExportStatus::Failure(ExportFailureKind::kInvalidMachine, "the machine's \"GUID\" is not text");
            }
            *guid = Utf8ToWide(*text);
        }
    }
    for (const std::wstring_view known : kOrientations) {
        if (orientation == known) {
            header["Orientation"] = WideToUtf8(orientation);
        }
    }
    return {};
}

// One entry per geometry file found, under the name the document gives it.
// The geometry files, each read once; empty when `progress` asks to stop,
// which it hears of after every file (a machine has a few dozen of them).
std::optional<FileSet> GatherGeometry(const std::vector<std::string>& paths, const MachineDocumentNames& names,
                                      const ExportProgress& progress)
{
    FileSet files;
    std::uint64_t done = 0;
    for (const std::string& path : paths) {
        // done++ reports the count before each file, so three paths report 0/3, 1/3 and 2/3 here,
        // then 3/3 after the loop.
        if (!ReportProgress(progress, "reading geometry", done++, paths.size())) {
            return std::nullopt;
        }
        // "config.json" becomes the definition text; a file seen before needs
        // no second look. A path that leaves the machine is never read: it
        // counts as a file not found (the preflight names it to the user).
        if (path == kDefinitionEntry || files.contains(path) || !IsGeometryPathInsideMachine(path)) {
            continue;
        }
        const std::wstring widePath = Utf8ToWide(path);
        // The machine folder is tried first, then the folder holding the document. The first
        // readable candidate is used and the second is not looked at.
        for (const std::wstring& candidate : {names.machineFolder + widePath, names.containingFolder + L'\\' + widePath}) {
            if (IsReadableFile(candidate)) {
                // A file that cannot then be read whole keeps its entry, without bytes.
                ReadWholeFile(candidate, files[path]);
                break;
            }
        }
    }
    if (!ReportProgress(progress, "reading geometry", done, paths.size())) {
        return std::nullopt;
    }
    return files;
}

ExportResult<Bytes> ArchiveAndSign(FileSet&& files, const CryptoPP::InvertibleRSAFunction& key,
                                   CryptoPP::RandomNumberGenerator& random, const ExportProgress& progress,
                                   std::string_view step)
{
    CancelWatch watch(progress);
    std::optional<Bytes> archive = ArchiveFileSet(std::move(files), watch.Watching(), step);
    // Cancellation is checked before the archive's result, because stopped archiving also yields
    // no archive and must not be reported as too large.
    if (watch.Cancelled()) {
        return CancelledExport();
    }
    if (!archive) {
        return ExportStatus::Failure(ExportFailureKind::kTooLarge,
                                     "the machine's archive would be larger than 4 GiB, or compressing it failed");
    }
    std::optional<Bytes> container = SignPayload(key, random, std::move(*archive));
    if (!container) {
        return ExportStatus::Failure(ExportFailureKind::kSigning, "signing the machine failed");
    }
    return std::move(*container);
}

// The document or user configuration, or why the export cannot use it.
ExportResult<Json::Value> ReadMachineJson(const std::wstring& path, std::string_view what, bool isConfiguration)
{
    JsonFileRead read = ReadJsonFile(path, kMaxJsonFileBytes);
    if (read.value) {
        return std::move(*read.value);
    }
    // The file was read yet gave no value, so this is a syntax failure carrying the reader's
    // reason.
    if (read.readResult == kWholeFileRead) {
        return ExportStatus::Failure(ExportFailureKind::kJsonSyntax,
                                     std::string(what) + " " + QuotedPath(path) + " is " + read.why);
    }
    // Only for the user configuration is an unreadable file reported as missing configuration; the
    // document falls through to the general unreadable-file failure.
    if (isConfiguration && read.readResult == kWholeFileNotReadable) {
        return ExportStatus::Failure(ExportFailureKind::kMissingConfiguration,
                                     "cannot read the user configuration " + QuotedPath(path) +
                                         ", which the export needs: " + read.why);
    }
    return ExportStatus::Failure(ExportFailureKind::kUnreadableFile,
                                 "cannot read " + std::string(what) + " " + QuotedPath(path) + ": " + read.why);
}

ExportResult<PreparedMachine> Prepare(const std::wstring& documentPath, const std::wstring& orientation,
                                      std::wstring* guid, const ExportProgress& progress)
{
    const MachineDocumentNames names = DeriveMachineDocumentNames(documentPath);
    ExportResult<Json::Value> document = ReadMachineJson(documentPath, "the machine document", false);
    if (!document) {
        return document.Status();
    }
    ExportResult<Json::Value> configuration =
        ReadMachineJson(names.machineFolder + L"config.json", "the user configuration", true);
    if (!configuration) {
        return configuration.Status();
    }
    if (ExportStatus merged = MergeUserConfiguration(*document, *configuration); !merged) {
        return merged;
    }
    // The configuration is dropped once it is merged, which releases its memory before the
    // geometry is read and archived.
    configuration = Json::Value();
    // MergeUserConfiguration has already required this member to be an object, so operator[] finds
    // it rather than adding it.
    Json::Value& definition = (*document)["MachineDefinition"];
    if (ExportStatus header = UpdateHeader(definition, orientation, guid); !header) {
        return header;
    }
    // The text is written after the header update, so both archives carry the GUID and
    // orientation.
    const ExportResult<std::string> definitionText = WriteDefinitionText(*document);
    if (!definitionText) {
        return definitionText.Status();
    }

    std::vector<std::string> paths;
    CollectGeometryPaths(definition, paths);
    std::optional<FileSet> geometry = GatherGeometry(paths, names, progress);
    if (!geometry) {
        return CancelledExport();
    }
    FileSet machineFiles = std::move(*geometry);
    const Bytes definitionBytes(definitionText->begin(), definitionText->end());
    // GatherGeometry never adds this name, so the entry replaces nothing. Each archive gets its
    // own copy of the same bytes.
    machineFiles[kDefinitionEntry] = definitionBytes;
    FileSet configurationFiles;
    configurationFiles[kDefinitionEntry] = definitionBytes;

    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::InvertibleRSAFunction key;
    if (!LoadSigningKey(key)) {
        return SigningKeyFailure();
    }
    ExportResult<Bytes> machinePayload =
        ArchiveAndSign(std::move(machineFiles), key, random, progress, "compressing the machine");
    if (!machinePayload) {
        return machinePayload.Status();
    }
    // The configuration is archived with an empty progress, so it reports nothing and cannot be
    // cancelled; only the machine's archiving can be stopped.
    ExportResult<Bytes> configurationPayload =
        ArchiveAndSign(std::move(configurationFiles), key, random, {}, "compressing the configuration");
    if (!configurationPayload) {
        return configurationPayload.Status();
    }
    return PreparedMachine{std::move(*machinePayload), std::move(*configurationPayload)};
}

} // namespace

ExportResult<PreparedMachine> PrepareMachineExport(const std::wstring& documentPath, const std::wstring& orientation,
                                                   std::wstring* guid, const ExportProgress& progress)
{
    try {
        return Prepare(documentPath, orientation, guid, progress);
    } catch (const std::exception& e) {
        return ExportStatus::Failure(ExportFailureKind::kUnexpected,
                                     std::string("the preparation failed: ") + e.what());
    }
}
