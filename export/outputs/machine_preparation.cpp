#include "outputs/machine_preparation.h"

#include <cryptopp/osrng.h>

#include <array>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "common/system_error_text.h"
#include "common/text_encoding.h"
#include "files/opened_file.h"
#include "files/whole_file.h"
#include "format/archive_writer.h"
#include "format/signed_archive.h"
#include "format/signing_key.h"
#include "machine/component_search.h"
#include "machine/definition_text.h"
#include "machine/geometry_path_rule.h"
#include "machine/json_document.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "machine/user_configuration.h"
#include "outputs/export_phase_times.h"

namespace {

constexpr char kDefinitionEntry[] = "config.json";

constexpr std::array<std::wstring_view, 3> kOrientations = {L"Vertical", L"Horizontal", L"Lathe"};

// Writes the export's GUID and orientation into the definition's "Header",
// which is made (as null, becoming an object once a member is set) when it is missing.
Status UpdateHeader(Json::Value& definition, const std::wstring& orientation, std::wstring* guid)
{
    Json::Value& header = definition["Header"];
    if (!header.isNull() && !header.isObject()) {
        return Status::Failure(FailureKind::kInvalidMachine, "the machine's \"Header\" is not an object");
    }
    if (guid != nullptr) {
        if (!guid->empty()) {
            header["GUID"] = WideToUtf8(*guid);
        } else {
            const Json::Value* current = FindMember(std::as_const(header), "GUID");
            const std::optional<std::string> text = current != nullptr ? JsonText(*current) : std::string();
            if (!text) {
                return Status::Failure(FailureKind::kInvalidMachine, "the machine's \"GUID\" is not text");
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

using GeometryFiles = std::map<std::string, std::wstring, std::less<>>;

// One entry per geometry file found, under the name the document gives it:
// the file it names (read only when it is archived); empty when `progress`
// asks to stop, which it hears of after every file (a machine has a few dozen of them).
std::optional<GeometryFiles> GatherGeometry(const std::vector<std::string>& paths, const MachineDocumentNames& names,
                                            const ExportProgress& progress)
{
    GeometryFiles files;
    std::uint64_t done = 0;
    for (const std::string& path : paths) {
        if (!ReportProgress(progress, ExportStep::kReadingGeometry, done++, paths.size())) {
            return std::nullopt;
        }
        // "config.json" becomes the definition text; a file seen before needs
        // no second look. A path that leaves the machine is never read: it
        // counts as a file not found (the preflight names it to the user).
        if (path == kDefinitionEntry || files.contains(path) || !IsGeometryPathInsideMachine(path)) {
            continue;
        }
        const std::wstring widePath = Utf8ToWide(path);
        for (const std::wstring& candidate : {names.machineFolder + widePath, names.containingFolder + L'\\' + widePath}) {
            if (IsReadableFile(candidate)) {
                files[path] = candidate;
                break;
            }
        }
    }
    if (!ReportProgress(progress, ExportStep::kReadingGeometry, done, paths.size())) {
        return std::nullopt;
    }
    return files;
}

// The document or user configuration, or why the export cannot use it.
Result<Json::Value> ReadMachineJson(const std::wstring& path, std::string_view what, bool isConfiguration)
{
    JsonFileRead read = ReadJsonFile(path, kMaxJsonFileBytes);
    if (read.value) {
        return std::move(*read.value);
    }
    if (read.readResult == kWholeFileRead) {
        return Status::Failure(FailureKind::kJsonSyntax,
                                     std::string(what) + " " + QuotedPath(path) + " is " + read.why);
    }
    if (isConfiguration && read.readResult == kWholeFileNotReadable) {
        return Status::Failure(FailureKind::kMissingConfiguration,
                                     "cannot read the user configuration " + QuotedPath(path) +
                                         ", which the export needs: " + read.why);
    }
    return Status::Failure(FailureKind::kUnreadableFile,
                                 "cannot read " + std::string(what) + " " + QuotedPath(path) + ": " + read.why);
}

Result<MachineContents> ReadContents(const std::wstring& documentPath, const std::wstring& orientation,
                                     std::wstring* guid, const ExportProgress& progress)
{
    const MachineDocumentNames names = DeriveMachineDocumentNames(documentPath);
    Result<Json::Value> document = ReadMachineJson(documentPath, "the machine document", false);
    if (!document) {
        return document.Status();
    }
    Result<Json::Value> configuration =
        ReadMachineJson(names.machineFolder + L"config.json", "the user configuration", true);
    if (!configuration) {
        return configuration.Status();
    }
    if (Status merged = MergeUserConfiguration(*document, *configuration); !merged) {
        return merged;
    }
    configuration = Json::Value();
    Json::Value& definition = (*document)["MachineDefinition"];
    if (Status header = UpdateHeader(definition, orientation, guid); !header) {
        return header;
    }
    Result<std::string> definitionText = WriteDefinitionText(*document);
    if (!definitionText) {
        return definitionText.Status();
    }

    std::vector<std::string> paths;
    CollectGeometryPaths(definition, paths);
    std::optional<GeometryFiles> geometry = GatherGeometry(paths, names, progress);
    if (!geometry) {
        return CancelledExport();
    }
    return MachineContents{std::move(*definitionText), std::move(*geometry)};
}

std::span<const std::uint8_t> DefinitionBytes(const MachineContents& machine)
{
    return {reinterpret_cast<const std::uint8_t*>(machine.definitionText.data()), machine.definitionText.size()};
}

std::uint64_t SizeWhenFound(const std::wstring& path)
{
    std::uint64_t size = 0;
    const OpenedFile file(path);
    return file.IsOpen() && file.Size(size) ? size : 0;
}

// One geometry file's entry, read in pieces as they are compressed.
Status WriteGeometryFile(const std::string& name, const std::wstring& path, ArchiveWriter& archive,
                         const ExportProgress& progress, std::uint64_t& done, std::uint64_t total)
{
    Status stopped; // why the archive, or the user, stopped the reading
    const PhaseScope reading(ExportPhase::kReading);
    ClearLastSystemError();
    const int result = ReadFileInPieces(
        path,
        [&](std::uint64_t size) {
            const PhaseScope payload(ExportPhase::kPayload);
            stopped = archive.BeginEntry(name, size);
            return stopped.Ok();
        },
        [&](std::span<const std::uint8_t> piece) {
            {
                const PhaseScope payload(ExportPhase::kPayload);
                stopped = archive.Write(piece);
            }
            done += piece.size();
            if (stopped && !ReportProgress(progress, ExportStep::kCompressingMachine, done, total)) {
                stopped = CancelledExport();
            }
            return stopped.Ok();
        });
    const std::uint32_t error = LastSystemError();
    if (!stopped) {
        return stopped;
    }
    if (result == kWholeFileRead || result == kWholeFileEmpty) {
        return {};
    }
    return Status::Failure(FailureKind::kUnreadableFile,
                           "cannot read the geometry file " + QuotedPath(path) + ": " + WhyNotRead(result, error) +
                               " (it was found when the export began)");
}

Result<PreparedMachine> Prepare(const std::wstring& documentPath, const std::wstring& orientation,
                                std::wstring* guid, const ExportProgress& progress)
{
    const Result<MachineContents> machine = ReadMachineContents(documentPath, orientation, guid, progress);
    if (!machine) {
        return machine.Status();
    }
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::InvertibleRSAFunction key;
    if (!LoadSigningKey(key)) {
        return SigningKeyFailure();
    }
    Result<Bytes> machinePayload = ArchiveAndSign(
        [&](ArchiveWriter& archive) { return WriteMachineEntries(*machine, archive, progress); }, key, random);
    if (!machinePayload) {
        return NamedArchiveFailure(machinePayload.Status(), "the machine's archive");
    }
    Result<Bytes> configurationPayload = ArchiveAndSign(
        [&](ArchiveWriter& archive) { return WriteConfigurationEntries(*machine, archive); }, key, random);
    if (!configurationPayload) {
        return NamedArchiveFailure(configurationPayload.Status(), "the configuration's archive");
    }
    return PreparedMachine{std::move(*machinePayload), std::move(*configurationPayload)};
}

} // namespace

Result<MachineContents> ReadMachineContents(const std::wstring& documentPath, const std::wstring& orientation,
                                            std::wstring* guid, const ExportProgress& progress)
{
    try {
        const PhaseScope reading(ExportPhase::kReading);
        return ReadContents(documentPath, orientation, guid, progress);
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected, std::string("the preparation failed: ") + e.what());
    }
}

Status WriteMachineEntries(const MachineContents& machine, ArchiveWriter& archive, const ExportProgress& progress)
{
    std::uint64_t total = machine.definitionText.size();
    for (const auto& [name, path] : machine.geometryFiles) {
        total += SizeWhenFound(path);
    }
    std::uint64_t done = 0;
    bool definitionWritten = false;
    const auto writeDefinition = [&] {
        definitionWritten = true;
        done += machine.definitionText.size();
        const PhaseScope payload(ExportPhase::kPayload);
        return archive.AddEntry(kDefinitionEntry, DefinitionBytes(machine));
    };
    for (const auto& [name, path] : machine.geometryFiles) {
        // "config.json" takes its place in the archive's order among the geometry files.
        if (!definitionWritten && std::string_view(kDefinitionEntry) < name) {
            if (Status written = writeDefinition(); !written) {
                return written;
            }
        }
        if (Status written = WriteGeometryFile(name, path, archive, progress, done, total); !written) {
            return written;
        }
    }
    if (!definitionWritten) {
        return writeDefinition();
    }
    return {};
}

Status NamedArchiveFailure(const Status& status, std::string_view archive)
{
    if (status.Kind() == FailureKind::kTooLarge) {
        return Status::Failure(FailureKind::kTooLarge, std::string(archive) + " would be larger than 4 GiB");
    }
    return status;
}

Status WriteConfigurationEntries(const MachineContents& machine, ArchiveWriter& archive)
{
    const PhaseScope payload(ExportPhase::kPayload);
    return archive.AddEntry(kDefinitionEntry, DefinitionBytes(machine));
}

Result<PreparedMachine> PrepareMachineExport(const std::wstring& documentPath, const std::wstring& orientation,
                                             std::wstring* guid, const ExportProgress& progress)
{
    try {
        return Prepare(documentPath, orientation, guid, progress);
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected, std::string("the preparation failed: ") + e.what());
    }
}
