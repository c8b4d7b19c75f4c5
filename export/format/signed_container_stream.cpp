/*
 * Checks a signed container that arrives in pieces of any size. Put moves through the header, the
 * signature and the data in turn; BeginData judges the header once its 12 bytes are in. Finish
 * verifies the held signature against the hash gathered along the way. The first failure is
 * recorded in error_ and stops all later work.
 */
#include "format/signed_container_stream.h"

#include <cryptopp/pkcspad.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <exception>

#include "format/little_endian.h"

struct SignedContainerStream::Verification {
    CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Verifier verifier;
    std::unique_ptr<CryptoPP::PK_MessageAccumulator> accumulator;

    explicit Verification(const CryptoPP::RSAFunction& key)
        : verifier(key), accumulator(verifier.NewVerificationAccumulator())
    {
    }
};

SignedContainerStream::SignedContainerStream(const CryptoPP::RSAFunction& publicKey, std::uint64_t length,
                                             DataSink data)
    : publicKey_(publicKey), length_(length), data_(std::move(data))
{
}

SignedContainerStream::~SignedContainerStream() = default;

bool SignedContainerStream::Put(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty() && error_.empty()) {
        std::size_t used = 0;
        // Header bytes may straddle calls; headerFill_ keeps how many are already copied.
        if (headerFill_ < kContainerHeaderLength) {
            used = std::min(bytes.size(), kContainerHeaderLength - headerFill_);
            std::copy_n(bytes.begin(), used, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
            headerFill_ += used;
            if (headerFill_ == kContainerHeaderLength && !BeginData()) {
                return false;
            }
        } else if (signatureLeft_ > 0) {
            // BeginData set signatureLeft_ to the modulus' length, which bounds how much is held
            // here.
            used = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), signatureLeft_));
            signature_.insert(signature_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
            signatureLeft_ -= used;
        } else {
            used = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), dataLeft_));
            // The header's lengths were checked against the total, so any byte beyond dataLeft_
            // means more than the declared length was put.
            if (used < bytes.size()) {
                error_ = "the container has bytes after its data";
                return false;
            }
            dataLeft_ -= used;
            // Hashed before the sink sees the piece, so every byte passed on is part of the
            // verified data.
            verification_->accumulator->Update(bytes.data(), used);
            if (!data_(bytes.first(used), error_)) {
                // The sink may give its own reason; this one is used only when it gave none.
                if (error_.empty()) {
                    error_ = "its data was refused";
                }
                return false;
            }
        }
        bytes = bytes.subspan(used);
    }
    return error_.empty();
}

bool SignedContainerStream::BeginData()
{
    const std::uint32_t reserved = LoadLittleEndian32(header_.data());
    // Read into 64-bit values so the sum below cannot wrap.
    const std::uint64_t signatureLength = LoadLittleEndian32(header_.data() + 4);
    const std::uint64_t dataLength = LoadLittleEndian32(header_.data() + 8);
    if (reserved != 0) {
        error_ = "the container's reserved word is " + std::to_string(reserved) + ", not 0";
        return false;
    }
    if (kContainerHeaderLength + signatureLength + dataLength != length_) {
        error_ = "the container's lengths do not add up to its size";
        return false;
    }
    try {
        verification_ = std::make_unique<Verification>(publicKey_);
    } catch (const std::exception& e) {
        error_ = std::string("the signature cannot be checked: ") + e.what();
        return false;
    }
    // A signature of another length cannot verify; it is not held.
    if (signatureLength != verification_->verifier.SignatureLength()) {
        error_ = "the signature does not verify with this build's public key";
        return false;
    }
    // Only reached with signatureLength equal to the modulus' length, so the reserve below stays
    // small.
    signatureLeft_ = signatureLength;
    dataLeft_ = dataLength;
    signature_.reserve(static_cast<std::size_t>(signatureLength));
    return true;
}

bool SignedContainerStream::Finish()
{
    if (!error_.empty()) {
        return false;
    }
    // headerFill_ below 12 also covers a stream that never got a whole header, where verification_
    // is still empty.
    if (headerFill_ < kContainerHeaderLength || signatureLeft_ > 0 || dataLeft_ > 0) {
        error_ = "the container is cut short";
        return false;
    }
    bool verified = false;
    try {
        verification_->verifier.InputSignature(*verification_->accumulator, signature_.data(), signature_.size());
        // An exception while decoding the signature counts as a failed check and is not passed on.
        verified = verification_->verifier.VerifyAndRestart(*verification_->accumulator);
    } catch (const std::exception&) {
        verified = false;
    }
    if (!verified) {
        error_ = "the signature does not verify with this build's public key";
    }
    return verified;
}
