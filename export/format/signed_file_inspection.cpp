#include "format/signed_file_inspection.h"

#include <cryptopp/pkcspad.h>
#include <cryptopp/sha.h>

#include <array>
#include <exception>
#include <memory>
#include <string_view>

#include "format/archive_reader.h"
#include "format/little_endian.h"
#include "format/signed_container.h"

namespace {

using Verifier = CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Verifier;

bool IsSignedPayloadName(std::string_view name)
{
    return name.ends_with(".TorlaSim") || name.ends_with(".TorlaSimCfg");
}

struct Inspection {
    const InspectionLine& line;
    Verifier verifier;
    DecompressionAllowance allowance;
    InspectionResult result;

    void Line(int depth, const std::string& text) { line(depth, text, false); }
    void Problem(int depth, const std::string& text)
    {
        ++result.problems;
        line(depth, text, true);
    }
};

// One signed container of a known length, checked as its bytes arrive: the
// header, the signature (held: as long as the key's modulus), then the data,
// which goes on into the signature check and the archive reader at once.
class ContainerInspector final : private ArchiveEntryReceiver {
public:
    ContainerInspector(Inspection& inspection, int depth, int nesting, std::uint64_t length)
        : inspection_(inspection), depth_(depth), nesting_(nesting), length_(length)
    {
    }

    void Put(std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty() && !broken_) {
            std::size_t used = 0;
            if (headerFill_ < kContainerHeaderLength) {
                used = std::min(bytes.size(), kContainerHeaderLength - headerFill_);
                std::copy_n(bytes.begin(), used, header_.begin() + headerFill_);
                headerFill_ += used;
                if (headerFill_ == kContainerHeaderLength) {
                    BeginContainer();
                }
            } else if (signatureLeft_ > 0) {
                used = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), signatureLeft_));
                if (holdSignature_) {
                    signature_.insert(signature_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
                }
                signatureLeft_ -= used;
            } else {
                used = bytes.size();
                accumulator_->Update(bytes.data(), used);
                if (!archiveFailed_ && !archive_->Put(bytes)) {
                    ArchiveFailed();
                }
            }
            bytes = bytes.subspan(used);
        }
    }

    void Finish()
    {
        if (broken_) {
            return;
        }
        if (headerFill_ < kContainerHeaderLength) {
            inspection_.Problem(depth_, "malformed signed container: shorter than the 12-byte container header (" +
                                            std::to_string(length_) + " bytes)");
            return;
        }
        if (!archiveFailed_) {
            if (archive_->Finish()) {
                const std::uint64_t entries = archive_->EntryCount();
                inspection_.Line(depth_, "archive: " + std::to_string(dataLength_) + " bytes gzip, " +
                                             std::to_string(archive_->ContentLength()) + " bytes in " +
                                             std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
            } else {
                ArchiveFailed();
            }
        }
        ++inspection_.result.signatures;
        bool verified = false;
        if (holdSignature_) {
            try {
                inspection_.verifier.InputSignature(*accumulator_, signature_.data(), signature_.size());
                verified = inspection_.verifier.VerifyAndRestart(*accumulator_);
            } catch (const std::exception&) {
                verified = false;
            }
        }
        if (verified) {
            inspection_.Line(depth_, "signature: verified");
        } else {
            inspection_.Problem(depth_, "signature: DOES NOT VERIFY with this build's public key");
        }
    }

private:
    void BeginContainer()
    {
        const std::uint32_t reserved = LoadLittleEndian32(header_.data());
        const std::uint64_t signatureLength = LoadLittleEndian32(header_.data() + 4);
        dataLength_ = LoadLittleEndian32(header_.data() + 8);
        const std::uint64_t expected = kContainerHeaderLength + signatureLength + dataLength_;
        if (reserved != 0) {
            Break("reserved word is " + std::to_string(reserved) + ", not 0");
            return;
        }
        if (expected != length_) {
            Break("lengths give 12 + " + std::to_string(signatureLength) + " + " + std::to_string(dataLength_) + " = " +
                  std::to_string(expected) + " bytes, but the container has " + std::to_string(length_));
            return;
        }
        inspection_.Line(depth_, "signed container: 12 header + " + std::to_string(signatureLength) +
                                     " signature + " + std::to_string(dataLength_) + " data = " +
                                     std::to_string(length_) + " bytes");
        signatureLeft_ = signatureLength;
        // A signature of another length cannot verify: it is skipped, not held.
        holdSignature_ = signatureLength == inspection_.verifier.SignatureLength();
        accumulator_.reset(inspection_.verifier.NewVerificationAccumulator());
        archive_ = std::make_unique<FileSetArchiveStream>(static_cast<ArchiveEntryReceiver&>(*this), inspection_.allowance);
    }

    void Break(const std::string& reason)
    {
        broken_ = true;
        inspection_.Problem(depth_, "malformed signed container: " + reason);
    }

    void ArchiveFailed()
    {
        archiveFailed_ = true;
        child_.reset();
        const std::string& error = archive_->Error();
        inspection_.Problem(depth_, (error == inspection_.allowance.DescribeRefusal() ? "archive refused: "
                                                                                      : "malformed archive: ") +
                                        error);
    }

    bool BeginEntry(const std::string& name, std::uint64_t length, std::string&) override
    {
        inspection_.Line(depth_ + 1, name + ": " + std::to_string(length) + " bytes");
        if (IsSignedPayloadName(name) && nesting_ < kMaxInspectionNesting) {
            child_ = std::make_unique<ContainerInspector>(inspection_, depth_ + 2, nesting_ + 1, length);
        }
        return true;
    }

    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string&) override
    {
        if (child_) {
            child_->Put(bytes);
        }
        return true;
    }

    bool EndEntry(std::string&) override
    {
        if (child_) {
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
    bool holdSignature_ = false;
    std::vector<std::uint8_t> signature_;
    std::unique_ptr<CryptoPP::PK_MessageAccumulator> accumulator_;
    std::unique_ptr<FileSetArchiveStream> archive_;
    bool archiveFailed_ = false;
    std::unique_ptr<ContainerInspector> child_;
};

} // namespace

InspectionResult InspectSignedFile(std::span<const std::uint8_t> file, const CryptoPP::RSAFunction& publicKey,
                                   const InspectionLine& line, int depth, std::uint64_t decompressionLimit)
{
    Inspection inspection{line, Verifier(publicKey),
                          decompressionLimit != 0 ? DecompressionAllowance(decompressionLimit)
                                                  : DecompressionAllowance::ForInput(file.size()),
                          {}};
    ContainerInspector container(inspection, depth, 1, file.size());
    container.Put(file);
    container.Finish();
    return inspection.result;
}
