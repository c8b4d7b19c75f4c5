/*
 * Verifies a signed machine file while streaming it from disk, and passes its STL geometry to a
 * receiver as the bytes arrive. Once the file size is known, Read builds a PayloadReader and
 * pushes each piece into it. The reader feeds a SignedContainerStream, whose output goes to a
 * FileSetArchiveStream, whose entries come back to the reader as BeginEntry, EntryBytes and
 * EndEntry calls. In a bundle, the first ".TorlaSim" entry goes to a nested PayloadReader. After
 * both streams finish, Read parses the held "config.json" for references and unit.
 */
#include "picture/signed_file_geometry_source.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "common/system_error_text.h"
#include "files/whole_file.h"
#include "format/archive_reader.h"
#include "format/signed_container_stream.h"
#include "machine/json_document.h"

namespace {

constexpr std::string_view kDefinitionEntry = "config.json";

// One signed container and its archive, read as the bytes arrive. The
// entries of a machine payload go to the receiver as geometry files, except
// "config.json", which is kept; a bundle's ".TorlaSim" entry is such a
// payload, read as a container of its own inside this one.
class PayloadReader final : private ArchiveEntryReceiver {
public:
    // archive_ is declared before container_, so it already exists when the container's callback
    // feeds it; an archive error becomes the container's error.
    PayloadReader(const CryptoPP::RSAFunction& publicKey, std::uint64_t length, bool isBundle,
                  MachineGeometryReceiver& receiver, DecompressionAllowance& allowance, std::string& definition)
        : isBundle_(isBundle), receiver_(receiver), allowance_(allowance), definition_(definition),
          archive_(static_cast<ArchiveEntryReceiver&>(*this), allowance),
          container_(publicKey, length, [this](std::span<const std::uint8_t> piece, std::string& error) {
              if (!archive_.Put(piece)) {
                  error = archive_.Error();
                  return false;
              }
              return true;
          }),
          publicKey_(publicKey)
    {
    }

    bool Put(std::span<const std::uint8_t> bytes) { return container_.Put(bytes); }

    // True when the container and its archive were whole and its signature (and its payload's) verified.
    bool Finish(std::string& error)
    {
        if (!container_.Finish()) {
            error = container_.Error();
            return false;
        }
        if (!archive_.Finish()) {
            error = archive_.Error();
            return false;
        }
        // A bundle that verified but had no ".TorlaSim" entry still fails, since it yields no
        // machine.
        if (isBundle_ && !payloadSeen_) {
            error = "the bundle holds no machine (no \".TorlaSim\" entry)";
            return false;
        }
        return true;
    }

private:
    bool BeginEntry(const std::string& name, std::uint64_t length, std::string& error) override
    {
        // In a bundle only the nested payload is read. Entries other than the first ".TorlaSim"
        // get no handler, so their bytes are dropped. The nested reader gets the same receiver,
        // allowance and definition string.
        if (isBundle_) {
            // The first machine payload is the machine; a bundle has one.
            if (name.ends_with(".TorlaSim") && !payloadSeen_) {
                payloadSeen_ = true;
                payload_ = std::make_unique<PayloadReader>(publicKey_, length, false, receiver_, allowance_,
                                                           definition_);
            }
            return true;
        }
        if (name == kDefinitionEntry) {
            // Checked before any byte is held, so an oversized definition fails without being
            // buffered.
            if (length > kMaxJsonFileBytes) {
                error = "its \"config.json\" is larger than " + std::to_string(kMaxJsonFileBytes) + " bytes";
                return false;
            }
            holdingDefinition_ = true;
            definition_.clear();
            definition_.reserve(static_cast<std::size_t>(length));
            return true;
        }
        // The receiver picks the entries it wants; the others get no facet stream, their bytes
        // pass by, and EndFile is not called for them.
        if (receiver_.BeginFile(name, length)) {
            geometry_.emplace([this](std::span<const StlFacet> facets) { receiver_.Facets(facets); });
            geometry_->Begin(length);
        }
        return true;
    }

    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string& error) override
    {
        // The failing nested reader is finished only to obtain its error text, which is prefixed
        // so the message names the inner payload.
        if (payload_ && !payload_->Put(bytes)) {
            std::string why;
            payload_->Finish(why);
            error = "its machine payload: " + why;
            return false;
        }
        if (holdingDefinition_) {
            definition_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        if (geometry_) {
            geometry_->Consume(bytes);
        }
        return true;
    }

    bool EndEntry(std::string& error) override
    {
        // The nested reader is finished when its entry ends, so a bad inner signature fails the
        // outer archive here; the reset leaves later entries with no nested reader.
        if (payload_) {
            std::string why;
            const bool good = payload_->Finish(why);
            payload_.reset();
            if (!good) {
                error = "its machine payload: " + why;
                return false;
            }
        }
        holdingDefinition_ = false;
        // Only entries the receiver took have a stream, so each BeginFile that returned true is
        // matched by one EndFile.
        if (geometry_) {
            geometry_->Finish();
            geometry_.reset();
            receiver_.EndFile();
        }
        return true;
    }

    const bool isBundle_;
    MachineGeometryReceiver& receiver_;
    DecompressionAllowance& allowance_;
    std::string& definition_;
    FileSetArchiveStream archive_;
    SignedContainerStream container_;
    const CryptoPP::RSAFunction& publicKey_;
    bool payloadSeen_ = false;
    std::unique_ptr<PayloadReader> payload_;
    bool holdingDefinition_ = false;
    std::optional<StlFacetStream> geometry_;
};

} // namespace

SignedFileGeometrySource::SignedFileGeometrySource(std::wstring path, Kind kind, CryptoPP::RSAFunction publicKey)
    : path_(std::move(path)), kind_(kind), publicKey_(std::move(publicKey))
{
}

Status SignedFileGeometrySource::Read(MachineGeometryReceiver& receiver, const std::function<bool()>& keepGoing)
{
    std::string definition;
    // Declared before the reader so that they outlive it: the reader keeps references to both and
    // is destroyed first.
    std::optional<DecompressionAllowance> allowance;
    std::unique_ptr<PayloadReader> reader;
    bool stopped = false;
    const FileReadResult read = ReadFileInPieces(
        path_,
        [&](std::uint64_t size) {
            // Both are built from the file size, so they can only be made once the size is known.
            allowance.emplace(DecompressionAllowance::ForInput(size));
            reader = std::make_unique<PayloadReader>(publicKey_, size, kind_ == Kind::kBundle, receiver, *allowance,
                                                     definition);
            return true;
        },
        [&](std::span<const std::uint8_t> piece) {
            if (!reader->Put(piece)) {
                return false;
            }
            // An empty keepGoing means no cancellation; a false answer ends the read after this
            // piece.
            stopped = keepGoing && !keepGoing();
            return !stopped;
        });
    // Checked before the read result, because a stop also leaves the file not wholly read.
    if (stopped) {
        return Status::Failure(FailureKind::kCancelled, "the picture was stopped");
    }
    if (read != kWholeFileRead) {
        return Status::Failure(FailureKind::kUnreadableFile,
                               "cannot read " + QuotedPath(path_) + ": " + read.Why());
    }
    std::string why;
    if (!reader->Finish(why)) {
        return Status::Failure(FailureKind::kUnreadableFile,
                               QuotedPath(path_) + " is not a signed machine file that this build can verify: " + why);
    }
    // The previous results are cleared only once the file has verified; a failure before this
    // point leaves them as they were.
    references_.clear();
    unit_ = MachineUnit::kUnknown;
    // A configuration file has no definition to parse, so it ends with no references and an
    // unknown unit.
    if (kind_ == Kind::kConfiguration) {
        return {};
    }
    const std::optional<Json::Value> document =
        ParseJsonDocument(std::span(reinterpret_cast<const std::uint8_t*>(definition.data()), definition.size()));
    const Json::Value* machine = document ? FindMember(*document, "MachineDefinition") : nullptr;
    if (machine == nullptr || !machine->isObject()) {
        return Status::Failure(FailureKind::kInvalidMachine,
                               QuotedPath(path_) + " holds no machine definition (its \"config.json\" is missing or "
                                                   "has no \"MachineDefinition\" object)");
    }
    references_ = GeometryReferencesOf(*machine);
    unit_ = MachineUnitOf(*machine);
    return {};
}
