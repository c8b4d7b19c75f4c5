/*
 * Builds the signed bundle archive. The configuration payload is archived and signed in memory
 * first; the bundle archive then streams into the output after a header-sized blank, and the
 * machine payload is archived, signed and written into the bundle as the geometry is read. A
 * second signer absorbs every byte of the bundle archive, and its header finally overwrites the
 * blank at offset 0. One loaded key and random pool serve all the signers, and the two public
 * entry points turn exceptions into statuses.
 */
#include "outputs/machine_bundle_assembly.h"

#include <cryptopp/osrng.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "common/file_name_case.h"
#include "common/text_encoding.h"
#include "format/archive_writer.h"
#include "format/chunked_output_sink.h"
#include "format/place_holding_output.h"
#include "format/signed_archive.h"
#include "format/signed_container.h"
#include "format/signing_key.h"
#include "outputs/export_phase_times.h"

namespace {

// The machine payload's bytes on their way into the bundle's archive, signed as they pass.
class PayloadIntoBundle final : public CompressedOutput {
public:
    PayloadIntoBundle(ContainerSigner& signer, ArchiveWriter& bundle) : signer_(signer), bundle_(bundle) {}

    // Append cannot return a status, so a failed bundle write is thrown as StreamFailure, and
    // StreamMachineBundle's catch turns whatever escapes into a status.
    void Append(std::span<const std::uint8_t> bytes) override
    {
        {
            const PhaseScope signing(ExportPhase::kSigning);
            signer_.Absorb(bytes);
        }
        const PhaseScope outer(ExportPhase::kOuterArchive);
        if (Status written = bundle_.Write(bytes); !written) {
            throw StreamFailure(std::move(written));
        }
    }

private:
    ContainerSigner& signer_;
    ArchiveWriter& bundle_;
};

// The bundle's file, its time counted as writing.
class BundleFile final : public RereadableOutput {
public:
    explicit BundleFile(RereadableOutput& file) : file_(file) {}

    // Only forwards to the caller's output, wrapping each call in a writing phase so that file
    // time is counted apart from signing and compressing.
    void Append(std::span<const std::uint8_t> bytes) override
    {
        const PhaseScope writing(ExportPhase::kWriting);
        file_.Append(bytes);
    }
    void Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override
    {
        const PhaseScope writing(ExportPhase::kWriting);
        file_.Overwrite(offset, bytes);
    }
    [[nodiscard]] std::uint64_t Length() const override { return file_.Length(); }
    void Reread(std::uint64_t offset, std::span<std::uint8_t> into) override
    {
        const PhaseScope writing(ExportPhase::kWriting);
        file_.Reread(offset, into);
    }

private:
    RereadableOutput& file_;
};

// The bundle archive's bytes, in their order, signed as they pass.
class BundleSignature final : public CompressedOutput {
public:
    explicit BundleSignature(ContainerSigner& signer) : signer_(signer) {}

    void Append(std::span<const std::uint8_t> bytes) override
    {
        const PhaseScope signing(ExportPhase::kSigning);
        signer_.Absorb(bytes);
    }

private:
    ContainerSigner& signer_;
};

// The key and random pool shared by the payload signers and the bundle's signer; StreamBundle
// loads the key once.
struct Signing {
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::InvertibleRSAFunction key;
};

// The machine payload, as the bundle's entry `name`: archived and signed as
// the geometry is read, its header and signature filled in at its end.
Status WriteMachinePayload(const MachineContents& machine, const std::string& name, ArchiveWriter& bundle,
                           Signing& signing, const ExportProgress& progress, unsigned workers)
{
    // The header's length is reserved when the entry begins. The header is computed only after the
    // whole payload has passed through Absorb, and EndEntryWithHeader fills that space with it.
    ContainerSigner signer(signing.key, signing.random);
    if (Status begun = bundle.BeginEntryWithHeaderLater(name, signer.HeaderLength()); !begun) {
        return NamedArchiveFailure(begun, "the bundle's archive");
    }
    PayloadIntoBundle output(signer, bundle);
    {
        // Scoped so that the payload's writer is finished and gone before signer.Header() is asked
        // for the signature over its bytes.
        ArchiveWriter payload(output, workers);
        if (Status written = WriteMachineEntries(machine, payload, progress); !written) {
            return NamedArchiveFailure(written, "the machine's archive");
        }
        const PhaseScope compressing(ExportPhase::kPayload);
        if (const Result<std::uint64_t> finished = payload.Finish(); !finished) {
            return NamedArchiveFailure(finished.Status(), "the machine's archive");
        }
    }
    Result<Bytes> header = [&] {
        const PhaseScope signingPhase(ExportPhase::kSigning);
        return signer.Header();
    }();
    if (!header) {
        return NamedArchiveFailure(header.Status(), "the machine's archive");
    }
    const PhaseScope outer(ExportPhase::kOuterArchive);
    // A successful end also returns through NamedArchiveFailure.
    return NamedArchiveFailure(bundle.EndEntryWithHeader(*header), "the bundle's archive");
}

enum class BundleEntry { kMachine, kConfiguration, kPost };

// The bundle's archive compresses what the payload's has compressed: a fifth
// to a third of the work, for which half the workers are plenty.
unsigned BundleWorkers(unsigned payloadWorkers)
{
    // A caller's nonzero count is used as it is; with zero, half the default and at least one, so
    // 8 default workers give 4 and 1 gives 1.
    return payloadWorkers != 0 ? payloadWorkers : std::max(1u, DefaultCompressionWorkers() / 2);
}

Status StreamBundle(const MachineContents& machine, std::string_view machineName, const std::optional<PostFile>& post,
                    RereadableOutput& bundleOutput, const ExportProgress& progress, unsigned workers)
{
    // Sorted below by name as std::string bytes: for a machine named Mill, Mill.TorlaSim comes
    // before Mill.TorlaSimCfg, and a post named Mill.post follows both because lowercase letters
    // sort after uppercase.
    std::vector<std::pair<std::string, BundleEntry>> entries = {
        {MachineEntryName(machineName), BundleEntry::kMachine},
        {ConfigurationEntryName(machineName), BundleEntry::kConfiguration}};
    if (post) {
        // A post named like a payload would take its place in the bundle.
        if (Status name = CheckPostName(post->name, machineName); !name) {
            return name;
        }
        entries.emplace_back(post->name, BundleEntry::kPost);
    }
    std::sort(entries.begin(), entries.end());

    // The key is loaded before any payload is built, so a missing key fails before any work is
    // done.
    Signing signing;
    if (!LoadSigningKey(signing.key)) {
        return SigningKeyFailure();
    }
    // The configuration payload is made whole in memory before the bundle starts, since AddEntry
    // takes its finished bytes.
    const Result<Bytes> configuration = ArchiveAndSign(
        [&](ArchiveWriter& archive) { return WriteConfigurationEntries(machine, archive); }, signing.key,
        signing.random, workers);
    if (!configuration) {
        return NamedArchiveFailure(configuration.Status(), "the configuration's archive");
    }

    ContainerSigner signer(signing.key, signing.random);
    BundleFile bundle(bundleOutput);
    // Bytes of the header's length hold its place at offset 0; the archive follows them, and the
    // signed header overwrites them at the end.
    bundle.Append(Bytes(signer.HeaderLength()));
    BundleSignature signature(signer);
    // inOrder passes the archive's bytes on to the bundle file and to the bundle's signer;
    // Complete below fails the export if it was left with a gap.
    PlaceHoldingOutput inOrder(bundle, signature);
    {
        ArchiveWriter archive(inOrder, BundleWorkers(workers));
        for (const auto& [name, entry] : entries) {
            Status written;
            if (entry == BundleEntry::kMachine) {
                written = WriteMachinePayload(machine, name, archive, signing, progress, workers);
                // After the machine payload, the callback may cancel under kCompressingBundle,
                // with zero counts, before the remaining entries are written.
                if (written && !ReportProgress(progress, ExportStep::kCompressingBundle, 0, 0)) {
                    written = CancelledExport();
                }
            } else {
                const PhaseScope outer(ExportPhase::kOuterArchive);
                written = archive.AddEntry(name, entry == BundleEntry::kPost ? std::span<const std::uint8_t>(post->bytes)
                                                                             : std::span<const std::uint8_t>(*configuration));
            }
            if (!written) {
                return NamedArchiveFailure(written, "the bundle's archive");
            }
        }
        const PhaseScope outer(ExportPhase::kOuterArchive);
        if (const Result<std::uint64_t> finished = archive.Finish(); !finished) {
            return NamedArchiveFailure(finished.Status(), "the bundle's archive");
        }
    }
    if (!inOrder.Complete()) {
        return Status::Failure(FailureKind::kUnexpected, "the bundle's archive was left with a gap");
    }
    Result<Bytes> header = [&] {
        const PhaseScope signingPhase(ExportPhase::kSigning);
        return signer.Header();
    }();
    if (!header) {
        return NamedArchiveFailure(header.Status(), "the bundle's archive");
    }
    // The blank written at the start now receives the header signed over every archive byte that
    // followed it.
    bundle.Overwrite(0, *header);
    return {};
}

} // namespace

std::string MachineEntryName(std::string_view machineName)
{
    return std::string(machineName) + ".TorlaSim";
}

std::string ConfigurationEntryName(std::string_view machineName)
{
    return MachineEntryName(machineName) + "Cfg";
}

Status CheckPostName(std::string_view postName, std::string_view machineName)
{
    // The post name is checked against both payload names, and either match is refused with
    // kInvalidPost, naming that payload.
    for (const std::string& payload : {MachineEntryName(machineName), ConfigurationEntryName(machineName)}) {
        if (SameFileName(Utf8ToWide(postName), Utf8ToWide(payload))) {
            return Status::Failure(FailureKind::kInvalidPost, "the post file " + std::string(postName) +
                                                                  " has the name of one of the machine's payloads (" +
                                                                  payload + "); rename it");
        }
    }
    return {};
}

Status StreamMachineBundle(const MachineContents& machine, std::string_view machineName,
                           const std::optional<PostFile>& post, RereadableOutput& bundle,
                           const ExportProgress& progress, unsigned workers)
{
    try {
        return StreamBundle(machine, machineName, post, bundle, progress, workers);
    } catch (...) {
        return StatusOfCurrentException("assembling the bundle");
    }
}

Result<Bytes> AssembleMachineBundle(const MachineContents& machine, std::string_view machineName,
                                    const std::optional<PostFile>& post, const ExportProgress& progress,
                                    unsigned workers)
{
    try {
        // An in-memory sink serves as the rereadable output, so the whole bundle, header overwrite
        // included, is held in memory and returned by Take.
        ChunkedOutputSink bundle;
        if (Status made = StreamMachineBundle(machine, machineName, post, bundle, progress, workers); !made) {
            return made;
        }
        return bundle.Take();
    } catch (...) {
        return StatusOfCurrentException("assembling the bundle");
    }
}
