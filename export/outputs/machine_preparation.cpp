/*
 * A machine document becomes its two signed payloads in two stages. ReadContents reads the
 * documents, builds the definition text, and resolves the geometry into a map of files found,
 * without reading their bytes. Prepare then loads the signing key and runs ArchiveAndSign twice,
 * sharing one key and one random pool. The first run uses WriteMachineEntries: the definition plus
 * every geometry file, streamed in pieces through WriteGeometryFile. The second uses
 * WriteConfigurationEntries: the definition alone. The public entry points turn escaping
 * exceptions into kUnexpected failures, and PhaseScope objects book time to reading or payload
 * work.
 */
#include "outputs/machine_preparation.h"

#include <cryptopp/osrng.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "files/whole_file.h"
#include "format/archive_writer.h"
#include "format/signed_archive.h"
#include "format/signing_key.h"
#include "machine/definition_contents.h"
#include "machine/geometry_reading.h"
#include "machine/json_document.h"
#include "machine/machine_definition.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "outputs/export_phase_times.h"

namespace {

Result<MachineContents> ReadContents(const std::wstring& documentPath, const std::wstring& orientation,
                                     std::wstring* guid, const ExportProgress& progress)
{
    const MachineDocumentNames names = DeriveMachineDocumentNames(documentPath);
    Result<MachineDocuments> documents = ReadMachineDocuments(documentPath, names.machineFolder);
    if (!documents) {
        return documents.Status();
    }
    Json::Value& document = documents->document;
    Result<std::string> definitionText =
        PrepareDefinitionText(document, documents->configuration, HeaderSettings{orientation, guid});
    // The configuration is cleared as soon as the definition text is made, so its tree is not held
    // while geometry is resolved and read later.
    documents->configuration = Json::Value();
    if (!definitionText) {
        return definitionText.Status();
    }
    // The geometry list is taken from "MachineDefinition" here, before the document is cleared on
    // the next line. Clearing first would leave nothing to list.
    const GeometryResolution resolution =
        ResolveGeometry(ListDefinitionContents(document["MachineDefinition"]).geometry, names);
    document = Json::Value();
    // A resolution that must stop the export, as GeometryStopsExport judges it, fails here before
    // any file is gathered.
    if (Status stopped = GeometryStopsExport(resolution); !stopped) {
        return stopped;
    }
    // Missing files and paths leading outside the machine are left out (the check names them to the user).
    MachineContents contents{std::move(*definitionText), {}};
    std::uint64_t done = 0;
    const std::uint64_t total = resolution.files.size();
    // Progress here counts files, not bytes. With 3 files, the loop reports 0/3, 1/3 and 2/3, and
    // the report after it says 3/3.
    for (const GeometryFile& file : resolution.files) {
        if (!ReportProgress(progress, ExportStep::kReadingGeometry, done++, total)) {
            return CancelledExport();
        }
        if (file.place == GeometryPlace::kFound) {
            // emplace keeps the first file given for an entry name; a later file with the same
            // name is not added.
            contents.geometryFiles.emplace(file.entryName, file);
        }
    }
    if (!ReportProgress(progress, ExportStep::kReadingGeometry, done, total)) {
        return CancelledExport();
    }
    return contents;
}

std::span<const std::uint8_t> DefinitionBytes(const MachineContents& machine)
{
    // This is a byte view over the definition text, valid only while `machine` and its text are
    // unchanged.
    return {reinterpret_cast<const std::uint8_t*>(machine.definitionText.data()), machine.definitionText.size()};
}

// One geometry file's entry: the bytes the check before the export kept of
// it, or the file read in pieces as they are compressed. Either way it must
// still be the file that was found (and checked): its stamp is compared
// before and after, so a file that changed in between fails the export
// rather than shipping what nobody checked.
Status WriteGeometryFile(const std::string& name, const GeometryFile& file, ArchiveWriter& archive,
                         const ExportProgress& progress, std::uint64_t& done, std::uint64_t total,
                         CheckedGeometry* checked)
{
    // When a check ran and recorded this path, its stamp is the reference; otherwise the stamp
    // taken when the file was found is.
    CheckedGeometry::File* seen = checked != nullptr ? checked->Find(file.path) : nullptr;
    const FileStamp& expected = seen != nullptr ? seen->stamp : file.stamp;
    // A checked stamp that differs from the one found at resolution means the file changed in
    // between, so it fails before any byte is archived.
    if (!(expected == file.stamp)) {
        return GeometryChangedFailure(file.path);
    }
    if (seen != nullptr && seen->bytes) {
        // The kept bytes are moved out and the optional is reset, so the check gives them up and
        // they cannot be taken a second time.
        const Bytes bytes = std::move(*seen->bytes);
        seen->bytes.reset();
        {
            const PhaseScope payload(ExportPhase::kPayload);
            if (Status begun = archive.BeginEntry(name, bytes.size()); !begun) {
                return begun;
            }
        }
        // In the pieces a file is read in, so that a cancel is heard as soon as while reading.
        for (std::size_t offset = 0; offset < bytes.size(); offset += kFilePieceSize) {
            // Each piece is min(kFilePieceSize, what remains), so only the last piece may be
            // shorter. An empty file begins its entry and writes no piece.
            const auto piece = std::span<const std::uint8_t>(bytes).subspan(
                offset, std::min(kFilePieceSize, bytes.size() - offset));
            {
                const PhaseScope payload(ExportPhase::kPayload);
                if (Status written = archive.Write(piece); !written) {
                    return written;
                }
            }
            done += piece.size();
            if (!ReportProgress(progress, ExportStep::kCompressingMachine, done, total)) {
                return CancelledExport();
            }
        }
        return {};
    }
    Status stopped; // why the archive, or the user, stopped the reading
    bool sameSize = true;
    const PhaseScope reading(ExportPhase::kReading);
    // ReadFileInPieces first reports the size, which must equal the expected stamp's size before
    // the entry is begun, and then hands over pieces. A false return from either callback stops
    // the reading, and `stopped` keeps the reason.
    const FileReadResult result = ReadFileInPieces(
        file.path,
        [&](std::uint64_t size) {
            sameSize = size == expected.size;
            if (!sameSize) {
                return false;
            }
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
            // A cancel is asked for only after a successful write, so a failing write is reported
            // as itself rather than as a cancel.
            if (stopped && !ReportProgress(progress, ExportStep::kCompressingMachine, done, total)) {
                stopped = CancelledExport();
            }
            return stopped.Ok();
        });
    // A stop by the archive or the user is returned before whatever the reader says about having
    // been stopped.
    if (!stopped) {
        return stopped;
    }
    // An empty file reads as kWholeFileEmpty and is not a failure here.
    if (!result.Ok() && result.code != kWholeFileEmpty) {
        return GeometryReadFailure(file.path, result.Why());
    }
    // The stamp is taken again after reading. A size that differed at open, a file that is gone,
    // or a stamp that changed during reading all count as a changed file.
    const std::optional<FileStamp> now = StampOfFile(file.path);
    if (!sameSize || !now || !(*now == expected)) {
        return GeometryChangedFailure(file.path);
    }
    return {};
}

Result<PreparedMachine> Prepare(const std::wstring& documentPath, const std::wstring& orientation,
                                std::wstring* guid, const ExportProgress& progress, CheckedGeometry* checked)
{
    Result<MachineContents> machine = ReadMachineContents(documentPath, orientation, guid, progress);
    if (!machine) {
        return machine.Status();
    }
    // This is set after reading, so that WriteMachineEntries can take the check's bytes. The
    // pointer is not owned and must stay valid through both archives.
    machine->checked = checked;
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::InvertibleRSAFunction key;
    // The key is loaded before any geometry is compressed, so a missing key fails without that
    // work. The same key and pool then sign both archives.
    if (!LoadSigningKey(key)) {
        return SigningKeyFailure();
    }
    Result<Bytes> machinePayload = ArchiveAndSign(
        [&](ArchiveWriter& archive) { return WriteMachineEntries(*machine, archive, progress); }, key, random);
    if (!machinePayload) {
        // The failure names which archive grew too large; other failures pass through unchanged.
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
    // The total is the definition's length plus each geometry file's stamped size. These are the
    // same byte units that writeDefinition and WriteGeometryFile add to `done`.
    std::uint64_t total = machine.definitionText.size();
    for (const auto& [name, file] : machine.geometryFiles) {
        total += file.stamp.size;
    }
    std::uint64_t done = 0;
    // Said at once: the first file, when the check kept its bytes, goes in whole before any other report.
    if (!ReportProgress(progress, ExportStep::kCompressingMachine, done, total)) {
        return CancelledExport();
    }
    bool definitionWritten = false;
    // The lambda marks itself as written and counts its bytes, so the loop inserts it once and the
    // call after the loop is skipped.
    const auto writeDefinition = [&] {
        definitionWritten = true;
        done += machine.definitionText.size();
        const PhaseScope payload(ExportPhase::kPayload);
        return archive.AddEntry(kDefinitionEntry, DefinitionBytes(machine));
    };
    for (const auto& [name, file] : machine.geometryFiles) {
        // "config.json" takes its place in the archive's order among the geometry files.
        if (!definitionWritten && std::string_view(kDefinitionEntry) < name) {
            if (Status written = writeDefinition(); !written) {
                return written;
            }
        }
        if (Status written = WriteGeometryFile(name, file, archive, progress, done, total, machine.checked); !written) {
            return written;
        }
    }
    // When every geometry name sorts before the definition, or there are none, the definition goes
    // last.
    if (!definitionWritten) {
        return writeDefinition();
    }
    return {};
}

Status NamedArchiveFailure(const Status& status, std::string_view archive)
{
    if (status.Kind() == FailureKind::kTooLarge) {
        // Only kTooLarge is reworded, for example "the machine's archive would be larger than 4
        // GiB". The limit comes from the archive's 32-bit lengths.
        return Status::Failure(FailureKind::kTooLarge, std::string(archive) + " would be larger than 4 GiB");
    }
    return status;
}

Status WriteConfigurationEntries(const MachineContents& machine, ArchiveWriter& archive)
{
    const PhaseScope payload(ExportPhase::kPayload);
    // The configuration archive holds the same definition bytes as the machine archive, without
    // geometry and without progress reports.
    return archive.AddEntry(kDefinitionEntry, DefinitionBytes(machine));
}

Result<PreparedMachine> PrepareMachineExport(const std::wstring& documentPath, const std::wstring& orientation,
                                             std::wstring* guid, const ExportProgress& progress,
                                             CheckedGeometry* checked)
{
    try {
        // Prepare's own failures come back as they are; only exceptions escaping it become
        // kUnexpected.
        return Prepare(documentPath, orientation, guid, progress, checked);
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected, std::string("the preparation failed: ") + e.what());
    }
}
