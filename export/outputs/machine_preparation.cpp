#include "outputs/machine_preparation.h"

#include <cryptopp/osrng.h>

#include <array>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "format/archive_writer.h"
#include "format/signed_container.h"
#include "format/signing_key.h"
#include "machine/component_search.h"
#include "machine/definition_text.h"
#include "machine/geometry_path_rule.h"
#include "machine/json_document.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "machine/user_configuration.h"
#include "outputs/cancel_watch.h"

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

// One entry per geometry file found, under the name the document gives it.
// The geometry files, each read once; empty when `progress` asks to stop,
// which it hears of after every file (a machine has a few dozen of them).
std::optional<FileSet> GatherGeometry(const std::vector<std::string>& paths, const MachineDocumentNames& names,
                                      const ExportProgress& progress)
{
    FileSet files;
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
                // A file that cannot then be read whole keeps its entry, without bytes.
                ReadWholeFile(candidate, files[path]);
                break;
            }
        }
    }
    if (!ReportProgress(progress, ExportStep::kReadingGeometry, done, paths.size())) {
        return std::nullopt;
    }
    return files;
}

Result<Bytes> ArchiveAndSign(FileSet&& files, const CryptoPP::InvertibleRSAFunction& key,
                                   CryptoPP::RandomNumberGenerator& random, const ExportProgress& progress,
                                   ExportStep step)
{
    CancelWatch watch(progress);
    std::optional<Bytes> archive = ArchiveFileSet(std::move(files), StepProgress(watch.Watching(), step));
    if (watch.Cancelled()) {
        return CancelledExport();
    }
    if (!archive) {
        return Status::Failure(FailureKind::kTooLarge,
                                     "the machine's archive would be larger than 4 GiB, or compressing it failed");
    }
    std::optional<Bytes> container = SignPayload(key, random, std::move(*archive));
    if (!container) {
        return Status::Failure(FailureKind::kSigning, "signing the machine failed");
    }
    return std::move(*container);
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

Result<PreparedMachine> Prepare(const std::wstring& documentPath, const std::wstring& orientation,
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
    const Result<std::string> definitionText = WriteDefinitionText(*document);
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
    machineFiles[kDefinitionEntry] = definitionBytes;
    FileSet configurationFiles;
    configurationFiles[kDefinitionEntry] = definitionBytes;

    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::InvertibleRSAFunction key;
    if (!LoadSigningKey(key)) {
        return SigningKeyFailure();
    }
    Result<Bytes> machinePayload =
        ArchiveAndSign(std::move(machineFiles), key, random, progress, ExportStep::kCompressingMachine);
    if (!machinePayload) {
        return machinePayload.Status();
    }
    Result<Bytes> configurationPayload =
        ArchiveAndSign(std::move(configurationFiles), key, random, {}, ExportStep::kCompressingConfiguration);
    if (!configurationPayload) {
        return configurationPayload.Status();
    }
    return PreparedMachine{std::move(*machinePayload), std::move(*configurationPayload)};
}

} // namespace

Result<PreparedMachine> PrepareMachineExport(const std::wstring& documentPath, const std::wstring& orientation,
                                                   std::wstring* guid, const ExportProgress& progress)
{
    try {
        return Prepare(documentPath, orientation, guid, progress);
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected,
                                     std::string("the preparation failed: ") + e.what());
    }
}
