/*
 * Inspects a signed file as a tree of containers, writing one line per finding through
 * InspectionLine and counting results in a shared Inspection. A ContainerInspector takes the
 * container's bytes in order and hands its data at once to a ContainerSignatureCheck and a
 * FileSetArchiveStream. The archive calls back as a receiver with each entry, and an entry named
 * as a signed payload gets a child inspector fed its bytes as they decompress. Finish on each
 * inspector reports the archive and then the signature.
 */
#include "format/signed_file_inspection.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "format/archive_reader.h"
#include "format/signed_container.h"
#include "format/signed_container_reader.h"

namespace {

// Suffix match, case-sensitive.
bool IsSignedPayloadName(std::string_view name)
{
    return name.ends_with(".TorlaSim") || name.ends_with(".TorlaSimCfg");
}

// What the containers of one file share: where the lines go, the key, the
// file's allowance and the counts.
struct Inspection {
    const InspectionLine& line;
    const CryptoPP::RSAFunction& publicKey;
    DecompressionAllowance allowance;
    InspectionResult result;

    void Line(int depth, const std::string& text) { line(depth, text, false); }
    // Each problem line raises the count, so the caller's total matches what was marked.
    void Problem(int depth, const std::string& text)
    {
        ++result.problems;
        line(depth, text, true);
    }
};

// One signed container of a known length, checked as its bytes arrive: the
// header, then the signature, then the data, which goes on into the signature
// check and the archive reader at once. Signed payloads among its entries are
// checked the same way by a container of their own, one level deeper.
class ContainerInspector final : private ArchiveEntryReceiver {
public:
    ContainerInspector(Inspection& inspection, int depth, int nesting, std::uint64_t length)
        : inspection_(inspection), depth_(depth), nesting_(nesting), length_(length)
    {
    }

    // Pieces may split anywhere: each Take step returns how many bytes it used, and once the
    // header is found bad the rest is ignored.
    void Put(std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty() && !broken_) {
            std::size_t used = 0;
            if (headerFill_ < kContainerHeaderLength) {
                used = TakeHeader(bytes);
            } else if (signatureLeft_ > 0) {
                used = TakeSignature(bytes);
            } else {
                used = TakeData(bytes);
            }
            bytes = bytes.subspan(used);
        }
    }

    void Finish()
    {
        if (broken_) {
            return;
        }
        // A header that failed its check set broken_, so only a container shorter than 12 bytes
        // gets here.
        if (headerFill_ < kContainerHeaderLength) {
            inspection_.Problem(depth_, "malformed signed container: shorter than the 12-byte container header (" +
                                            std::to_string(length_) + " bytes)");
            return;
        }
        ReportArchive();
        ReportSignature();
    }

private:
    std::size_t TakeHeader(std::span<const std::uint8_t> bytes)
    {
        const std::size_t used = std::min(bytes.size(), kContainerHeaderLength - headerFill_);
        std::copy_n(bytes.begin(), used, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
        headerFill_ += used;
        if (headerFill_ == kContainerHeaderLength) {
            BeginContainer();
        }
        return used;
    }

    std::size_t TakeSignature(std::span<const std::uint8_t> bytes)
    {
        const auto used = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), signatureLeft_));
        signature_->Signature(bytes.first(used));
        signatureLeft_ -= used;
        return used;
    }

    std::size_t TakeData(std::span<const std::uint8_t> bytes)
    {
        // Every byte past the signature is data, since the header's lengths were checked against
        // the length. After an archive failure only the signature check keeps receiving them, so
        // the signature is still reported.
        signature_->Data(bytes);
        if (!archiveFailed_ && !archive_->Put(bytes)) {
            ArchiveFailed();
        }
        return bytes.size();
    }

    void BeginContainer()
    {
        std::string error;
        const std::optional<SignedContainerHeader> header = ReadSignedContainerHeader(header_, length_, error);
        if (!header) {
            broken_ = true;
            inspection_.Problem(depth_, "malformed signed container: " + error);
            return;
        }
        dataLength_ = header->dataLength;
        inspection_.Line(depth_, "signed container: 12 header + " + std::to_string(header->signatureLength) +
                                     " signature + " + std::to_string(dataLength_) + " data = " +
                                     std::to_string(length_) + " bytes");
        signatureLeft_ = header->signatureLength;
        signature_ = std::make_unique<ContainerSignatureCheck>(inspection_.publicKey, header->signatureLength);
        // The archive calls this inspector back for each entry and decompresses within the file's
        // allowance held in Inspection.
        archive_ = std::make_unique<FileSetArchiveStream>(static_cast<ArchiveEntryReceiver&>(*this),
                                                          inspection_.allowance);
    }

    void ReportArchive()
    {
        if (archiveFailed_) {
            return;
        }
        // Failures found only at the end are reported the same way as those found while streaming.
        if (!archive_->Finish()) {
            ArchiveFailed();
            return;
        }
        const std::uint64_t entries = archive_->EntryCount();
        // Reads, for example, "archive: 900 bytes gzip, 4096 bytes in 3 entries".
        inspection_.Line(depth_, "archive: " + std::to_string(dataLength_) + " bytes gzip, " +
                                     std::to_string(archive_->ContentLength()) + " bytes in " +
                                     std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
    }

    void ReportSignature()
    {
        ++inspection_.result.signatures;
        if (signature_->Verifies()) {
            inspection_.Line(depth_, "signature: verified");
        } else {
            inspection_.Problem(depth_, "signature: DOES NOT VERIFY with this build's public key");
        }
    }

    void ArchiveFailed()
    {
        archiveFailed_ = true;
        // A nested payload in progress is dropped without Finish, so no verdict is given on the
        // part of it that was read.
        child_.reset();
        inspection_.Problem(depth_, (archive_->Refused() ? "archive refused: " : "malformed archive: ") +
                                        archive_->Error());
    }

    // A signed payload deeper than the inspection goes: listed, and counted as
    // a problem, since nothing in it was checked.
    void ReportUnchecked()
    {
        ++inspection_.result.unchecked;
        // Indented two deeper, where the payload's own container lines would have gone.
        inspection_.Problem(depth_ + 2, "NOT CHECKED: a signed payload nested more than " +
                                            std::to_string(kMaxInspectionNesting) +
                                            " containers deep; its signature and entries are not verified");
    }

    bool BeginEntry(const std::string& name, std::uint64_t length, std::string&) override
    {
        inspection_.Line(depth_ + 1, name + ": " + std::to_string(length) + " bytes");
        if (IsSignedPayloadName(name)) {
            // The file itself has nesting 1, so with the limit at 3 the file, its payloads and
            // theirs are opened, and a payload inside those is reported unchecked.
            if (nesting_ < kMaxInspectionNesting) {
                child_ = std::make_unique<ContainerInspector>(inspection_, depth_ + 2, nesting_ + 1, length);
            } else {
                ReportUnchecked();
            }
        }
        // Entries are never refused here; what they hold is judged by the child inspector.
        return true;
    }

    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string&) override
    {
        if (child_) {
            // Fed as the archive decompresses, so a nested payload is never held whole.
            child_->Put(bytes);
        }
        return true;
    }

    bool EndEntry(std::string&) override
    {
        if (child_) {
            // Each child ends with its entry, which keeps at most one child alive per level.
            child_->Finish();
            child_.reset();
        }
        return true;
    }

    Inspection& inspection_;
    const int depth_;
    const int nesting_;
    const std::uint64_t length_;

    std::array<std::uint8_t, kContainerHeaderLength> header_{};
    std::size_t headerFill_ = 0;
    bool broken_ = false;
    std::uint64_t dataLength_ = 0;
    std::uint64_t signatureLeft_ = 0;
    std::unique_ptr<ContainerSignatureCheck> signature_;
    std::unique_ptr<FileSetArchiveStream> archive_;
    bool archiveFailed_ = false;
    std::unique_ptr<ContainerInspector> child_;
};

} // namespace

InspectionResult InspectSignedFile(std::span<const std::uint8_t> file, const CryptoPP::RSAFunction& publicKey,
                                   const InspectionLine& line, int depth, std::uint64_t decompressionLimit)
{
    // A zero limit means the allowance is derived from the file's size.
    Inspection inspection{line, publicKey,
                          decompressionLimit != 0 ? DecompressionAllowance(decompressionLimit)
                                                  : DecompressionAllowance::ForInput(file.size()),
                          {}};
    ContainerInspector container(inspection, depth, 1, file.size());
    container.Put(file);
    container.Finish();
    return inspection.result;
}
