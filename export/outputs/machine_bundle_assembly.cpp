#include "outputs/machine_bundle_assembly.h"

#include <cryptopp/osrng.h>

#include <exception>
#include <utility>

#include "common/file_name_case.h"
#include "common/text_encoding.h"
#include "format/archive_writer.h"
#include "format/signed_container.h"
#include "format/signing_key.h"
#include "outputs/cancel_watch.h"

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
    for (const std::string& payload : {MachineEntryName(machineName), ConfigurationEntryName(machineName)}) {
        if (SameFileName(Utf8ToWide(postName), Utf8ToWide(payload))) {
            return Status::Failure(FailureKind::kInvalidPost, "the post file " + std::string(postName) +
                                                                  " has the name of one of the machine's payloads (" +
                                                                  payload + "); rename it");
        }
    }
    return {};
}

Result<Bytes> AssembleMachineBundle(PreparedMachine&& machine, std::string_view machineName,
                                          std::optional<PostFile> post, const ExportProgress& progress)
{
    try {
        if (machine.machinePayload.empty() || machine.configurationPayload.empty()) {
            return Status::Failure(FailureKind::kUnexpected, "the machine was not prepared");
        }
        FileSet files;
        files[MachineEntryName(machineName)] = std::move(machine.machinePayload);
        files[ConfigurationEntryName(machineName)] = std::move(machine.configurationPayload);
        machine = PreparedMachine();
        if (post) {
            if (Status name = CheckPostName(post->name, machineName); !name) {
                return name;
            }
            files[post->name] = std::move(post->bytes);
        }
        CryptoPP::AutoSeededRandomPool random;
        CryptoPP::InvertibleRSAFunction key;
        if (!LoadSigningKey(key)) {
            return SigningKeyFailure();
        }
        CancelWatch watch(progress);
        std::optional<Bytes> archive = ArchiveFileSet(std::move(files), StepProgress(watch.Watching(), ExportStep::kCompressingBundle));
        if (watch.Cancelled()) {
            return CancelledExport();
        }
        if (!archive) {
            return Status::Failure(FailureKind::kTooLarge,
                                         "the bundle's archive would be larger than 4 GiB, or compressing it failed");
        }
        std::optional<Bytes> bundle = SignPayload(key, random, std::move(*archive));
        if (!bundle) {
            return Status::Failure(FailureKind::kSigning, "signing the bundle failed");
        }
        return std::move(*bundle);
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected,
                                     std::string("assembling the bundle failed: ") + e.what());
    }
}
