/*
 * Signs archives with a test key, runs InspectSignedFile over them, and checks both the indented
 * report it writes and the counts it returns for signatures, problems and unchecked payloads. The
 * fixture loads the private key in SetUp. The public key that verifies is built on its own in a
 * member initialiser. Signed and SignedSet wrap an archive or a file set in a signed container.
 * Inspect gathers the reported lines into one text for the tests to search.
 */
#include <gtest/gtest.h>

#include <cryptopp/osrng.h>

#include <string>
#include <vector>

#include "format/archive_writer.h"
#include "format/signed_container.h"
#include "format/signed_file_inspection.h"
#include "format/signing_key.h"
#include "tests/export/export_test_support.h"
#include "tests/export/peak_memory.h"

namespace {

class SignedFileInspectionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadSigningKey(key_)); }

    Bytes Signed(const Bytes& archive) { return *SignPayload(key_, random_, std::span<const std::uint8_t>(archive)); }
    Bytes SignedSet(const FileSet& files) { return Signed(*ArchiveFileSet(files)); }

    // The lines of an inspection, each indented by its depth, problems marked with "!".
    std::string Inspect(const Bytes& file, InspectionResult& result)
    {
        std::string lines;
        // The callback runs once per line. A problem line at depth 2 becomes four spaces, "! " and
        // the text, which is the form the tests search for.
        result = InspectSignedFile(file, publicKey_, [&](int depth, const std::string& text, bool problem) {
            lines += std::string(static_cast<size_t>(depth) * 2, ' ') + (problem ? "! " : "") + text + "\n";
        });
        return lines;
    }

    CryptoPP::InvertibleRSAFunction key_;
    CryptoPP::AutoSeededRandomPool random_;
    CryptoPP::RSAFunction publicKey_ = BuildPublicKey();
};

TEST_F(SignedFileInspectionTest, ShowsABundleAndItsPayloadsVerified)
{
    FileSet machine;
    machine["config.json"] = ToBytes("{}");
    machine["parts\\base.stl"] = Bytes(3000, 1);
    FileSet bundle;
    bundle["Mill.TorlaSim"] = SignedSet(machine);
    bundle["mill.pst"] = ToBytes("post");
    InspectionResult result;
    const std::string lines = Inspect(SignedSet(bundle), result);
    EXPECT_EQ(result.problems, 0) << lines;
    // Two signatures are expected: the bundle's and Mill.TorlaSim's. mill.pst is plain bytes, so
    // it is shown at depth 1 with only its size.
    EXPECT_EQ(result.signatures, 2) << lines;
    const std::string payload = "  Mill.TorlaSim: " + std::to_string(bundle["Mill.TorlaSim"].size()) + " bytes\n";
    // The payload's own line is at depth 1 and the container opened from it is at depth 2. Its
    // entries sit one level deeper again.
    EXPECT_NE(lines.find(payload + "    signed container: 12 header + "), std::string::npos) << lines;
    EXPECT_NE(lines.find("      parts\\base.stl: 3000 bytes\n    archive: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("3045 bytes in 2 entries\n    signature: verified\n  mill.pst: 4 bytes\n"),
              std::string::npos)
        << lines;
}

TEST_F(SignedFileInspectionTest, FindsAFlippedByteInsideAPayload)
{
    FileSet machine;
    machine["config.json"] = ToBytes("{\"a\": 1}");
    Bytes payload = SignedSet(machine);
    payload[20] ^= 1; // inside the signature
    FileSet bundle;
    bundle["Mill.TorlaSim"] = payload;
    InspectionResult result;
    const std::string lines = Inspect(SignedSet(bundle), result);
    // Only the inner signature fails. The outer one was made over the payload as it now is, so it
    // still verifies.
    EXPECT_EQ(result.problems, 1) << lines;
    EXPECT_NE(lines.find("    ! signature: DOES NOT VERIFY"), std::string::npos) << lines;
}

// Payloads wrapped in payloads, the innermost with a wrong signature: only the
// first few levels are opened, and what lies deeper is not passed as checked.
TEST_F(SignedFileInspectionTest, PayloadsNestedTooDeepAreNotCheckedAndCountAsProblems)
{
    // With w wrappings there are w + 1 containers. Below the limit each one is opened, and the
    // broken innermost signature is the one problem. From kMaxInspectionNesting wrappings on, only
    // kMaxInspectionNesting signatures are checked. The payload past them is reported as not
    // checked and is counted once as unchecked and once as a problem, however many levels lie
    // beyond it.
    const struct {
        int wrappings;
        int signatures;
        int problems;
        int unchecked;
        const char* expected;
    } cases[] = {
        {1, 2, 1, 0, "    ! signature: DOES NOT VERIFY"},
        {kMaxInspectionNesting - 1, kMaxInspectionNesting, 1, 0, "! signature: DOES NOT VERIFY"},
        {kMaxInspectionNesting, kMaxInspectionNesting, 1, 1, "! NOT CHECKED: a signed payload nested more than 3"},
        {6, kMaxInspectionNesting, 1, 1, "! NOT CHECKED: a signed payload nested more than 3"},
    };
    for (const auto& c : cases) {
        Bytes file = SignedSet({{"config.json", ToBytes("{}")}});
        file[20] ^= 1; // inside the innermost signature
        // Each pass makes the previous file the only entry of a new signed set, so the broken
        // signature always ends up innermost.
        for (int level = 0; level < c.wrappings; ++level) {
            file = SignedSet({{"x.TorlaSim", file}});
        }
        InspectionResult result;
        const std::string lines = Inspect(file, result);
        EXPECT_EQ(result.signatures, c.signatures) << c.wrappings << "\n" << lines;
        EXPECT_EQ(result.problems, c.problems) << c.wrappings << "\n" << lines;
        EXPECT_EQ(result.unchecked, c.unchecked) << c.wrappings << "\n" << lines;
        EXPECT_NE(lines.find(c.expected), std::string::npos) << c.wrappings << "\n" << lines;
    }
}

// A few kilobytes of payloads nested in payloads, the innermost decompressing
// to 100 MB: refused once the file's allowance is used up, with memory that
// never holds a payload or its content.
TEST_F(SignedFileInspectionTest, RefusesANestedDecompressionBombWithBoundedMemory)
{
    // 100u << 20 is 104,857,600 bytes of zeros. The assertion below shows that the three layers
    // together still compress to under 64 KiB.
    const Bytes inner = Signed(ArchiveOfZeros("bomb.stl", 100u << 20));
    const Bytes middle = SignedSet({{"b.TorlaSim", inner}});
    const Bytes file = SignedSet({{"a.TorlaSim", middle}});
    ASSERT_LT(file.size(), 64u * 1024);

    const std::uint64_t before = PeakResidentBytes();
    InspectionResult result;
    const std::string lines = Inspect(file, result);
    const std::uint64_t after = PeakResidentBytes();
    EXPECT_GE(result.problems, 1) << lines;
    EXPECT_NE(lines.find("! archive refused: it decompresses to more than 67108864 bytes"), std::string::npos)
        << lines;
    // Memory growth is compared only when the first reading is non-zero. The bound of 32 << 20
    // bytes is well below the 100 MB the innermost archive holds.
    if (before > 0) {
        EXPECT_LT(after - before, std::uint64_t{32} << 20) << "the inspection held content";
    }
}

TEST_F(SignedFileInspectionTest, ReportsMalformedContainersAndArchives)
{
    const Bytes good = SignedSet({{"config.json", ToBytes("{}")}});
    Bytes wrongLength = good;
    // Offset 8 lies in the container's 12-byte header. The expected text shows the flip is
    // reported through the lengths the header gives.
    wrongLength[8] ^= 1;
    Bytes notGzip = good;
    // The signature follows the header (byte 20 lies inside it in the tests above), so the byte 30
    // from the end falls in the archive.
    notGzip[good.size() - 30] ^= 0xFF;
    const struct {
        const char* label;
        Bytes file;
        const char* expected;
    } cases[] = {
        {"header only", Bytes(good.begin(), good.begin() + 8), "! malformed signed container: shorter than"},
        {"lengths", wrongLength, "! malformed signed container: lengths give"},
        {"changed archive", notGzip, "! malformed archive: "},
        {"empty payload", Signed({}), "! malformed archive: not a valid gzip stream"},
    };
    for (const auto& c : cases) {
        InspectionResult result;
        const std::string lines = Inspect(c.file, result);
        EXPECT_GE(result.problems, 1) << c.label << "\n" << lines;
        EXPECT_NE(lines.find(c.expected), std::string::npos) << c.label << "\n" << lines;
    }
}

} // namespace
