#pragma once

#include <cryptopp/pkcspad.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/signed_container.h"

// The lengths a signed container's header gives.
struct SignedContainerHeader {
    std::uint32_t signatureLength = 0;
    std::uint32_t dataLength = 0;
};

// Reads the header of a container `containerLength` bytes long; empty, with
// the reason in `error`, when the reserved word is not zero or the two lengths
// do not add up to the container's size exactly.
std::optional<SignedContainerHeader> ReadSignedContainerHeader(
    std::span<const std::uint8_t, kContainerHeaderLength> header, std::uint64_t containerLength, std::string& error);

// The parts of a signed container, pointing into the bytes it was read from.
struct SignedContainerView {
    std::uint32_t reserved = 0;
    std::span<const std::uint8_t> signature;
    std::span<const std::uint8_t> data;
};

// Splits a signed container; empty, with the reason in `error`, when the
// header is cut short or is not as ReadSignedContainerHeader requires.
std::optional<SignedContainerView> ParseSignedContainer(std::span<const std::uint8_t> bytes, std::string& error);

// Checks a container's signature as its parts arrive, holding only the
// signature: an RSASSA-PKCS1-v1_5 SHA-1 signature of the data.
class ContainerSignatureCheck {
public:
    // For a signature of `signatureLength` bytes. One of another length than
    // the key's modulus cannot verify, so it is not held.
    ContainerSignatureCheck(const CryptoPP::RSAFunction& publicKey, std::uint64_t signatureLength);
    ~ContainerSignatureCheck();
    ContainerSignatureCheck(const ContainerSignatureCheck&) = delete;
    ContainerSignatureCheck& operator=(const ContainerSignatureCheck&) = delete;

    void Signature(std::span<const std::uint8_t> bytes);
    void Data(std::span<const std::uint8_t> bytes);
    // Once every byte of both has arrived.
    [[nodiscard]] bool Verifies();

private:
    CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Verifier verifier_;
    bool holdSignature_;
    std::vector<std::uint8_t> signature_;
    std::unique_ptr<CryptoPP::PK_MessageAccumulator> accumulator_;
};

// True when the signature is a valid RSASSA-PKCS1-v1_5 SHA-1 signature of the data.
bool VerifyContainerSignature(const CryptoPP::RSAFunction& publicKey, const SignedContainerView& container);
