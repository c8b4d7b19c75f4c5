#pragma once

#include <cryptopp/rsa.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "format/signed_container.h"

// Reads a signed container of a known length as its bytes arrive, holding only
// its header and signature: the data goes on to `data` piece by piece while
// its signature is computed, and Finish says whether the lengths added up and
// the signature verified. Whatever `data` received counts only once Finish
// returned true.
class SignedContainerStream {
public:
    // `data` may refuse a piece (false), which stops the stream with its reason in `error`.
    using DataSink = std::function<bool(std::span<const std::uint8_t> piece, std::string& error)>;

    SignedContainerStream(const CryptoPP::RSAFunction& publicKey, std::uint64_t length, DataSink data);
    ~SignedContainerStream();
    SignedContainerStream(const SignedContainerStream&) = delete;
    SignedContainerStream& operator=(const SignedContainerStream&) = delete;

    // False once the container is found bad or the sink refused.
    bool Put(std::span<const std::uint8_t> bytes);
    // After the last byte: true when the container was whole and its signature verified.
    bool Finish();

    [[nodiscard]] const std::string& Error() const { return error_; }

private:
    bool BeginData();

    const CryptoPP::RSAFunction& publicKey_;
    const std::uint64_t length_;
    DataSink data_;
    std::array<std::uint8_t, kContainerHeaderLength> header_{};
    std::size_t headerFill_ = 0;
    std::uint64_t signatureLeft_ = 0;
    std::uint64_t dataLeft_ = 0;
    std::vector<std::uint8_t> signature_;
    struct Verification;
    std::unique_ptr<Verification> verification_;
    std::string error_;
};
