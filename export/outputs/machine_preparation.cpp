#include "outputs/machine_preparation.h"

#include <cryptopp/osrng.h>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "files/whole_file.h"
#include "format/archive_writer.h"
#include "format/signed_container.h"
#include "format/signing_key.h"
#include "machine/definition_contents.h"
#include "machine/geometry_reading.h"
#include "machine/geometry_resolution.h"
#include "machine/json_document.h"
#include "machine/machine_definition.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "outputs/cancel_watch.h"

namespace {

// The geometry files found, each read once (or taken from what the check
// before the export kept), under the names the resolution gives them; the
// failure of the first that cannot be read. `progress` hears of every file (a
// machine has a few dozen of them) and may stop the reading.
Result<FileSet> GatherGeometry(const GeometryResolution& resolution, CheckedGeometry* checked,
                               const ExportProgress& progress)
{
    FileSet files;
    std::uint64_t done = 0;
    const std::uint64_t total = resolution.files.size();
    for (const GeometryFile& file : resolution.files) {
        if (!ReportProgress(progress, ExportStep::kReadingGeometry, done++, total)) {
            return CancelledExport();
        }
        // Missing files and paths leading outside the machine are left out (the check names them to the user).
        if (file.place != GeometryPlace::kFound) {
            continue;
        }
        Result<Bytes> bytes = ReadGeometryForExport(file, checked);
        if (!bytes) {
            return bytes.Status();
        }
        files[file.entryName] = std::move(*bytes);
    }
    if (!ReportProgress(progress, ExportStep::kReadingGeometry, done, total)) {
        return CancelledExport();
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

Result<PreparedMachine> Prepare(const std::wstring& documentPath, const std::wstring& orientation,
                                      std::wstring* guid, const ExportProgress& progress, CheckedGeometry* checked)
{
    const MachineDocumentNames names = DeriveMachineDocumentNames(documentPath);
    Result<Json::Value> document = ReadMachineDocumentJson(documentPath, "the machine document", false);
    if (!document) {
        return document.Status();
    }
    Result<Json::Value> configuration =
        ReadMachineDocumentJson(names.machineFolder + L"config.json", "the user configuration", true);
    if (!configuration) {
        return configuration.Status();
    }
    const Result<std::string> definitionText =
        PrepareDefinitionText(*document, *configuration, HeaderSettings{orientation, guid});
    configuration = Json::Value();
    if (!definitionText) {
        return definitionText.Status();
    }
    const GeometryResolution resolution =
        ResolveGeometry(ListDefinitionContents((*document)["MachineDefinition"]).geometry, names);
    document = Json::Value();
    if (Status stopped = GeometryStopsExport(resolution); !stopped) {
        return stopped;
    }
    Result<FileSet> geometry = GatherGeometry(resolution, checked, progress);
    if (!geometry) {
        return geometry.Status();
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
                                                   std::wstring* guid, const ExportProgress& progress,
                                                   CheckedGeometry* checked)
{
    try {
        return Prepare(documentPath, orientation, guid, progress, checked);
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected,
                                     std::string("the preparation failed: ") + e.what());
    }
}
