#pragma once

#include <cryptopp/cryptlib.h>
#include <cryptopp/rsa.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "common/status.h"
#include "format/compressed_output.h"
#include "format/file_set.h"

// Reserved word, signature length and data length, 32 bits each, little endian.
inline constexpr std::size_t kContainerHeaderLength = 12;

// Signs a container's data as it is made, so that no second pass reads it:
// the data goes through Absorb in order, and Header then gives what precedes
// it in the container: the 12-byte header and an RSASSA-PKCS1-v1_5 SHA-1
// signature over the data, as long as the key's modulus.
class ContainerSigner {
public:
    ContainerSigner(const CryptoPP::InvertibleRSAFunction& key, CryptoPP::RandomNumberGenerator& random);
    ~ContainerSigner();
    ContainerSigner(const ContainerSigner&) = delete;
    ContainerSigner& operator=(const ContainerSigner&) = delete;

    // Known before any data: the header and the signature, 12 + the modulus' bytes.
    [[nodiscard]] std::size_t HeaderLength() const noexcept;
    void Absorb(std::span<const std::uint8_t> data);
    [[nodiscard]] std::uint64_t DataLength() const noexcept { return dataLength_; }
    // The header for the data absorbed; once. Fails (kSigning) when the key
    // cannot sign, (kTooLarge) when the data is longer than the 32-bit length field.
    Result<Bytes> Header();

private:
    struct Signing;
    std::unique_ptr<Signing> signing_;
    std::uint64_t dataLength_ = 0;
};

// Passes a container's data on to `next`, signing it on the way.
class SigningOutput final : public CompressedOutput {
public:
    SigningOutput(ContainerSigner& signer, CompressedOutput& next) : signer_(signer), next_(next) {}
    void Append(std::span<const std::uint8_t> bytes) override
    {
        signer_.Absorb(bytes);
        next_.Append(bytes);
    }

private:
    ContainerSigner& signer_;
    CompressedOutput& next_;
};

// The signed container of `data`: the header, the signature, then the data.
// Fails as ContainerSigner::Header.
Result<Bytes> SignPayload(const CryptoPP::InvertibleRSAFunction& key, CryptoPP::RandomNumberGenerator& random,
                          std::span<const std::uint8_t> data);

// The same, built in the data's own buffer: a large archive is not copied.
Result<Bytes> SignPayload(const CryptoPP::InvertibleRSAFunction& key, CryptoPP::RandomNumberGenerator& random,
                          Bytes&& data);
