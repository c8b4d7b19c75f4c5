/*
 * Tests the signed container, which is a 12-byte little-endian header (a reserved word that must
 * be zero, the signature length and the data length), then the signature, then the data. A fixture
 * loads the signing key and signs whole buffers. Containers signed in one go are compared with
 * headers built by ContainerSigner as the data arrives in pieces. Containers are checked against
 * the public key the build wrote, flipped bytes must fail that check, and hand-built malformed
 * containers must be refused by the parser.
 */
#include <gtest/gtest.h>

#include <cryptopp/osrng.h>

#include <algorithm>
#include <string>

#include "format/little_endian.h"
#include "format/signed_container.h"
#include "format/signed_container_reader.h"
#include "format/signing_key.h"
#include "tests/export/export_test_support.h"

namespace {

class SignedContainerTest : public testing::Test {
protected:
    // A failed assertion in SetUp skips the test body, so no test signs with an unloaded key.
    void SetUp() override { ASSERT_TRUE(LoadSigningKey(key_)); }

    Bytes Sign(const Bytes& data)
    {
        Result<Bytes> container = SignPayload(key_, random_, std::span<const std::uint8_t>(data));
        EXPECT_TRUE(container) << container.Reason();
        // On failure the failure is already recorded and an empty buffer comes back, so later
        // comparisons fail instead of dereferencing an empty result.
        return container ? std::move(*container) : Bytes();
    }

    CryptoPP::InvertibleRSAFunction key_;
    CryptoPP::AutoSeededRandomPool random_;
};

TEST_F(SignedContainerTest, HeaderSignatureAndDataAgreeWithTheSize)
{
    const std::size_t modulusBytes = BuildPublicKey().GetModulus().ByteCount();
    // The cases are empty data, one byte and 100000 bytes; each must give a length of 12 + modulus
    // bytes + data size.
    for (const Bytes& data : {Bytes(), ToBytes("x"), Bytes(100000, 0xAB)}) {
        const Bytes container = Sign(data);
        ASSERT_GE(container.size(), 12u);
        EXPECT_EQ(LoadLittleEndian32(container.data()), 0u);
        const std::uint32_t signatureLength = LoadLittleEndian32(container.data() + 4);
        EXPECT_EQ(signatureLength, modulusBytes);
        EXPECT_EQ(LoadLittleEndian32(container.data() + 8), data.size());
        EXPECT_EQ(container.size(), 12 + signatureLength + data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), container.end() - static_cast<std::ptrdiff_t>(data.size())));
    }
}

TEST_F(SignedContainerTest, SameDataGivesTheSameContainer)
{
    const Bytes data = ToBytes("the archive");
    EXPECT_EQ(Sign(data), Sign(data));
    // The overload that takes ownership of the data must give the same bytes as the span overload,
    // and signing twice must give identical containers even though a random pool is passed in.
    Result<Bytes> inPlace = SignPayload(key_, random_, Bytes(data));
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(*inPlace, Sign(data));
}

// Signing while the data is made: the header is known in length before the
// data and, given the data in any pieces, is that of the whole container.
TEST_F(SignedContainerTest, SigningAsTheDataComesGivesTheSameHeader)
{
    Bytes data(300000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7919 >> 5);
    }
    const Bytes whole = Sign(data);
    // A piece of 4093 does not divide 300000, so after 73 full pieces the last one is 1211 bytes;
    // a piece of 1 and the whole length are the extreme cuts.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, data.size()}) {
        ContainerSigner signer(key_, random_);
        // The header length is known before any data is absorbed, which lets a writer reserve room
        // for the header ahead of the data.
        EXPECT_EQ(signer.HeaderLength(), whole.size() - data.size());
        for (std::size_t offset = 0; offset < data.size(); offset += piece) {
            signer.Absorb(std::span(data).subspan(offset, std::min(piece, data.size() - offset)));
        }
        const Result<Bytes> header = signer.Header();
        ASSERT_TRUE(header) << header.Reason();
        EXPECT_TRUE(std::equal(header->begin(), header->end(), whole.begin())) << "pieces of " << piece;
    }
}

// Checked with the public key the build wrote, not with the signing code.
TEST_F(SignedContainerTest, VerifiesWithTheBuildsPublicKeyAndRejectsAFlippedByte)
{
    const Bytes container = Sign(ToBytes("records of a machine"));
    const CryptoPP::RSAFunction publicKey = BuildPublicKey();
    std::string error;
    const auto view = ParseSignedContainer(container, error);
    ASSERT_TRUE(view) << error;
    EXPECT_TRUE(VerifyContainerSignature(publicKey, *view));

    // Offset 12 is the first byte after the header and the last offset is the last data byte, so
    // the signature must cover both regions.
    for (const std::size_t offset : {std::size_t{12}, std::size_t{12 + 300}, container.size() - 1}) {
        Bytes flipped = container;
        flipped[offset] ^= 0x01;
        const auto flippedView = ParseSignedContainer(flipped, error);
        ASSERT_TRUE(flippedView);
        EXPECT_FALSE(VerifyContainerSignature(publicKey, *flippedView)) << "flipped byte at " << offset;
    }
}

TEST(SignPayload, FailsWithAKeyThatCannotSign)
{
    // A default-constructed key holds no key material, and both signing overloads must report a
    // signing failure.
    const CryptoPP::InvertibleRSAFunction noKey;
    CryptoPP::AutoSeededRandomPool random;
    const Bytes data = ToBytes("records");
    EXPECT_EQ(SignPayload(noKey, random, std::span<const std::uint8_t>(data)).Kind(), FailureKind::kSigning);
    EXPECT_EQ(SignPayload(noKey, random, Bytes(data)).Kind(), FailureKind::kSigning);
}

TEST(VerificationKey, IsThePublicKeyTheBuildWrote)
{
    CryptoPP::RSAFunction key;
    ASSERT_TRUE(LoadVerificationKey(key));
    const CryptoPP::RSAFunction written = BuildPublicKey();
    EXPECT_EQ(key.GetModulus(), written.GetModulus());
    EXPECT_EQ(key.GetPublicExponent(), written.GetPublicExponent());
}

TEST(SignedContainerReader, RefusesMalformedContainers)
{
    const auto header = [](std::uint32_t reserved, std::uint32_t signature, std::uint32_t data) {
        Bytes bytes(12);
        StoreLittleEndian32(bytes.data(), reserved);
        StoreLittleEndian32(bytes.data() + 4, signature);
        StoreLittleEndian32(bytes.data() + 8, data);
        return bytes;
    };
    // A signature length of 2 and a data length of 3 over five trailing bytes put 1,2 in the
    // signature and 3,4,5 in the data, hence data[0] == 3.
    Bytes wellFormed = header(0, 2, 3);
    wellFormed.insert(wellFormed.end(), {1, 2, 3, 4, 5});
    std::string error;
    const auto view = ParseSignedContainer(wellFormed, error);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->signature.size(), 2u);
    EXPECT_EQ(view->data.size(), 3u);
    EXPECT_EQ(view->data[0], 3);

    Bytes reserved = wellFormed;
    reserved[0] = 1;
    Bytes longer = wellFormed;
    longer.push_back(0);
    Bytes shorter = wellFormed;
    shorter.pop_back();
    // The two lengths sum past 32 bits while only the 12 header bytes exist, so a parser that
    // added them without care could accept it.
    Bytes overflowing = header(0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // Bytes(11) is one short of the header; the others break the reserved word, the total length,
    // or the length sum.
    for (const Bytes& bad : {Bytes(11), reserved, longer, shorter, overflowing}) {
        error.clear();
        EXPECT_FALSE(ParseSignedContainer(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
