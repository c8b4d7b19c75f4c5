/*
 * Builds a signed container, which is an RSA PKCS#1 v1.5 signature over SHA-1 of the data, made as
 * the data arrives. Its header holds three 32-bit little-endian fields and is followed by the
 * signature. ContainerSigner keeps its signing state behind a pointer. Absorb feeds the
 * accumulator and counts the bytes. Header signs once and gives up the accumulator, so a second
 * call fails. SignPayload does both for a whole payload: it either appends the data after a new
 * header, or puts the header in front of the caller's own buffer.
 */
#include "format/signed_container.h"

#include <cryptopp/pkcspad.h>
#include <cryptopp/sha.h>

#include <exception>
#include <utility>

#include "format/archive_writer.h"
#include "format/little_endian.h"

namespace {

using Signer = CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Signer;

Status SigningFailed(const char* why)
{
    return Status::Failure(FailureKind::kSigning, std::string("signing failed: ") + why);
}

} // namespace

struct ContainerSigner::Signing {
    // Members are initialised in declaration order, so signer and random exist before the
    // accumulator is made from them.
    Signing(const CryptoPP::InvertibleRSAFunction& key, CryptoPP::RandomNumberGenerator& randomSource)
        : signer(key), random(randomSource), accumulator(signer.NewSignatureAccumulator(random))
    {
    }

    Signer signer;
    CryptoPP::RandomNumberGenerator& random;
    std::unique_ptr<CryptoPP::PK_MessageAccumulator> accumulator;
};

ContainerSigner::ContainerSigner(const CryptoPP::InvertibleRSAFunction& key, CryptoPP::RandomNumberGenerator& random)
    : signing_(std::make_unique<Signing>(key, random))
{
}

ContainerSigner::~ContainerSigner() = default;

std::size_t ContainerSigner::HeaderLength() const noexcept
{
    // The length depends on the key, since the signature is as long as the modulus: a 2048-bit key
    // gives 256 bytes of signature after the fixed fields.
    return kContainerHeaderLength + signing_->signer.SignatureLength();
}

void ContainerSigner::Absorb(std::span<const std::uint8_t> data)
{
    // Once Header has released the accumulator it is null: later data is only counted, and the
    // next Header call reports a second signing.
    if (signing_->accumulator) {
        signing_->accumulator->Update(data.data(), data.size());
    }
    dataLength_ += data.size();
}

Result<Bytes> ContainerSigner::Header()
{
    // The data length has to fit its 32-bit field at offset 8. This check comes before the
    // accumulator is used, so an oversized archive leaves it unsigned.
    if (dataLength_ > kMaxArchiveLength) {
        return Status::Failure(FailureKind::kTooLarge, "the signed data would be larger than 4 GiB");
    }
    if (!signing_->accumulator) {
        return SigningFailed("a container was signed twice");
    }
    const std::size_t signatureLength = signing_->signer.SignatureLength();
    if (signatureLength == 0) {
        return SigningFailed("the key has no modulus");
    }
    try {
        Bytes header(kContainerHeaderLength + signatureLength);
        // Sign takes the accumulator and deletes it.
        const std::size_t produced = signing_->signer.Sign(signing_->random, signing_->accumulator.release(),
                                                          header.data() + kContainerHeaderLength);
        // The header was sized for exactly SignatureLength bytes of signature, so a different
        // count is refused rather than returned.
        if (produced != signatureLength) {
            return SigningFailed("the signature is not as long as the key's modulus");
        }
        // The first field is 0, the second the signature's length, and the third the length of the
        // signed data.
        StoreLittleEndian32(header.data(), 0);
        StoreLittleEndian32(header.data() + 4, static_cast<std::uint32_t>(signatureLength));
        StoreLittleEndian32(header.data() + 8, static_cast<std::uint32_t>(dataLength_));
        return header;
    } catch (const std::exception& e) {
        return SigningFailed(e.what());
    }
}

Result<Bytes> SignPayload(const CryptoPP::InvertibleRSAFunction& key, CryptoPP::RandomNumberGenerator& random,
                          std::span<const std::uint8_t> data)
{
    try {
        ContainerSigner signer(key, random);
        signer.Absorb(data);
        Result<Bytes> container = signer.Header();
        // The data follows the header. A failed header is returned as it is, without the data.
        if (container) {
            container->insert(container->end(), data.begin(), data.end());
        }
        return container;
    } catch (const std::exception& e) {
        return SigningFailed(e.what());
    }
}

Result<Bytes> SignPayload(const CryptoPP::InvertibleRSAFunction& key, CryptoPP::RandomNumberGenerator& random,
                          Bytes&& data)
{
    try {
        ContainerSigner signer(key, random);
        signer.Absorb(data);
        const Result<Bytes> header = signer.Header();
        if (!header) {
            return header.Status();
        }
        // The header goes in front of the payload in the caller's own buffer, which is then moved
        // out as the result.
        data.insert(data.begin(), header->begin(), header->end());
        return std::move(data);
    } catch (const std::exception& e) {
        return SigningFailed(e.what());
    }
}
