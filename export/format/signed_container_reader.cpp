/*
 * Splits and checks signed containers. ReadSignedContainerHeader tests the 12-byte header against
 * the container's size. ParseSignedContainer uses it to cut a whole buffer into signature and data
 * spans. VerifyContainerSignature feeds those spans through ContainerSignatureCheck, which also
 * serves callers that get the signature and data in pieces and call Verifies once every byte has
 * arrived.
 */
#include "format/signed_container_reader.h"

#include <exception>

#include "format/little_endian.h"

std::optional<SignedContainerHeader> ReadSignedContainerHeader(
    std::span<const std::uint8_t, kContainerHeaderLength> header, std::uint64_t containerLength, std::string& error)
{
    const std::uint32_t reserved = LoadLittleEndian32(header.data());
    SignedContainerHeader lengths;
    lengths.signatureLength = LoadLittleEndian32(header.data() + 4);
    lengths.dataLength = LoadLittleEndian32(header.data() + 8);
    // Widened to 64 bits so two large 32-bit lengths cannot wrap; for example 12 + 256 + 1000 =
    // 1268 must equal the container's length exactly.
    const std::uint64_t expected =
        kContainerHeaderLength + std::uint64_t{lengths.signatureLength} + std::uint64_t{lengths.dataLength};
    if (reserved != 0) {
        error = "reserved word is " + std::to_string(reserved) + ", not 0";
        return std::nullopt;
    }
    if (expected != containerLength) {
        error = "lengths give 12 + " + std::to_string(lengths.signatureLength) + " + " +
                std::to_string(lengths.dataLength) + " = " + std::to_string(expected) +
                " bytes, but the container has " + std::to_string(containerLength);
        return std::nullopt;
    }
    return lengths;
}

std::optional<SignedContainerView> ParseSignedContainer(std::span<const std::uint8_t> bytes, std::string& error)
{
    if (bytes.size() < kContainerHeaderLength) {
        error = "shorter than the 12-byte container header (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    const std::optional<SignedContainerHeader> header =
        ReadSignedContainerHeader(bytes.first<kContainerHeaderLength>(), bytes.size(), error);
    if (!header) {
        return std::nullopt;
    }
    SignedContainerView view;
    view.signature = bytes.subspan(kContainerHeaderLength, header->signatureLength);
    // The lengths add up to the buffer's size, so what follows the signature is exactly dataLength
    // bytes.
    view.data = bytes.subspan(kContainerHeaderLength + header->signatureLength);
    return view;
}

// verifier_ is declared before holdSignature_, so it already exists when its SignatureLength, the
// modulus' length in bytes, is compared here.
ContainerSignatureCheck::ContainerSignatureCheck(const CryptoPP::RSAFunction& publicKey,
                                                 std::uint64_t signatureLength)
    : verifier_(publicKey), holdSignature_(signatureLength == verifier_.SignatureLength()),
      accumulator_(verifier_.NewVerificationAccumulator())
{
}

ContainerSignatureCheck::~ContainerSignatureCheck() = default;

void ContainerSignatureCheck::Signature(std::span<const std::uint8_t> bytes)
{
    // A signature of the wrong length is dropped rather than buffered, so a large length in the
    // header cannot grow memory.
    if (holdSignature_) {
        signature_.insert(signature_.end(), bytes.begin(), bytes.end());
    }
}

void ContainerSignatureCheck::Data(std::span<const std::uint8_t> bytes)
{
    accumulator_->Update(bytes.data(), bytes.size());
}

bool ContainerSignatureCheck::Verifies()
{
    if (!holdSignature_) {
        return false;
    }
    try {
        verifier_.InputSignature(*accumulator_, signature_.data(), signature_.size());
        return verifier_.VerifyAndRestart(*accumulator_);
    } catch (const std::exception&) {
        return false;
    }
}

bool VerifyContainerSignature(const CryptoPP::RSAFunction& publicKey, const SignedContainerView& container)
{
    try {
        // Any exception from building the verifier or from the key yields false instead of leaving
        // the call.
        ContainerSignatureCheck check(publicKey, container.signature.size());
        check.Signature(container.signature);
        check.Data(container.data);
        return check.Verifies();
    } catch (const std::exception&) {
        return false;
    }
}
