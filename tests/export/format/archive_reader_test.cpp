/*
 * Tests the archive reader against the writer and against hand-made gzip content.
 * ExtractFileSetArchive reads a whole archive into entries. FileSetArchiveStream takes compressed
 * bytes in pieces through Put and Finish and passes each entry to an ArchiveEntryReceiver as a
 * begin, its bytes and an end. It draws on a DecompressionAllowance that all archives of one file
 * share. The tests cover round trips, independence from piece size, the allowance's floor and
 * ceiling, and the bounds on decompressed length, entry count and name bytes. They also check that
 * each malformed archive is refused with the same reason either way.
 */
#include <gtest/gtest.h>

#include <cryptopp/gzip.h>

#include <string>

#include "format/archive_reader.h"
#include "format/archive_writer.h"
#include "format/little_endian.h"
#include "tests/export/export_test_support.h"
#include "tests/export/peak_memory.h"

namespace {

// Gzip with Crypto++ defaults, used for content the writer would refuse to produce.
Bytes GzipOf(const std::string& content)
{
    std::string out;
    CryptoPP::StringSource(content, true, new CryptoPP::Gzip(new CryptoPP::StringSink(out)));
    return ToBytes(out);
}

// Takes both lengths as given, so tests can write headers that disagree with the rest of the
// record.
std::string RawRecord(std::uint32_t recordLength, std::uint32_t nameLength, const std::string& rest)
{
    std::string record(8, '\0');
    StoreLittleEndian32(reinterpret_cast<std::uint8_t*>(record.data()), recordLength);
    StoreLittleEndian32(reinterpret_cast<std::uint8_t*>(record.data()) + 4, nameLength);
    return record + rest;
}

TEST(FileSetArchiveReader, ReadsWhatTheArchiveWrote)
{
    FileSet files;
    files["config.json"] = ToBytes("{}");
    files["empty"] = {};
    files["parts\\base.stl"] = Bytes(5000, 9);
    const Result<Bytes> archive = ArchiveFileSet(files);
    ASSERT_TRUE(archive);
    std::string error;
    const std::optional<ExtractedArchive> read = ExtractFileSetArchive(*archive, error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->entries.size(), 3u);
    for (const ArchiveEntry& entry : read->entries) {
        // at throws for a name that was never written, failing the test with an exception.
        const Bytes& expected = files.at(entry.name);
        const auto data = read->DataOf(entry);
        // std::equal with both ends given also catches a difference in length.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.begin(), expected.end())) << entry.name;
    }
}

struct MalformedCase {
    const char* label;
    Bytes archive;

    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }
};

class MalformedArchiveTest : public testing::TestWithParam<MalformedCase> {};

// Counts what it hears and keeps nothing.
class CountingReceiver final : public ArchiveEntryReceiver {
public:
    // Records each entry as "name:length;", so the whole sequence can be compared as one string.
    bool BeginEntry(const std::string& name, std::uint64_t length, std::string&) override
    {
        names += name + ":" + std::to_string(length) + ";";
        return true;
    }
    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string&) override
    {
        // Adds across calls, so pieces of any size sum to the entry's length.
        this->bytes += bytes.size();
        return true;
    }
    bool EndEntry(std::string&) override { return true; }

    std::string names;
    std::uint64_t bytes = 0;
};

// Feeds the archive one byte at a time: the record parser must not depend on
// where the pieces of decompressed content happen to end.
bool ReadsByteByByte(const Bytes& archive, CountingReceiver& receiver, std::string& error)
{
    // The same allowance a whole-archive read gets for this input, so both ways reach the limits
    // at the same point.
    DecompressionAllowance allowance = DecompressionAllowance::ForInput(archive.size());
    FileSetArchiveStream stream(receiver, allowance);
    for (const std::uint8_t byte : archive) {
        // Stops at the first refused byte and keeps the stream's reason so it can be compared with
        // the whole-archive error.
        if (!stream.Put(std::span<const std::uint8_t>(&byte, 1))) {
            error = stream.Error();
            return false;
        }
    }
    // Only Finish can tell a complete stream from one that simply stopped.
    if (!stream.Finish()) {
        error = stream.Error();
        return false;
    }
    return true;
}

TEST(FileSetArchiveReader, ReadsTheSameInPiecesOfAnySize)
{
    FileSet files;
    files["a"] = {};
    files["b\\c.stl"] = Bytes(70000, 7);
    files["d"] = ToBytes("x");
    const Result<Bytes> archive = ArchiveFileSet(files);
    ASSERT_TRUE(archive);
    CountingReceiver receiver;
    std::string error;
    ASSERT_TRUE(ReadsByteByByte(*archive, receiver, error)) << error;
    // Entries arrive in name order with their full lengths; 0 + 70000 + 1 = 70001 bytes in all.
    EXPECT_EQ(receiver.names, "a:0;b\\c.stl:70000;d:1;");
    EXPECT_EQ(receiver.bytes, 70001u);
}

TEST_P(MalformedArchiveTest, IsRefusedWithAReason)
{
    std::string error;
    EXPECT_FALSE(ExtractFileSetArchive(GetParam().archive, error));
    // The reason must be non-empty and identical whether the archive is read whole or one byte at
    // a time.
    EXPECT_FALSE(error.empty());
    CountingReceiver receiver;
    std::string pieceError;
    EXPECT_FALSE(ReadsByteByByte(GetParam().archive, receiver, pieceError));
    EXPECT_EQ(pieceError, error);
}

TEST(DecompressionAllowance, GrowsWithTheFileBetweenAFloorAndACeiling)
{
    // Small inputs stay at kDecompressionFloor, a 10 MiB input gets kMaxDecompressionRatio times
    // its size, and 1 GiB or the largest value is capped at kMaxDecompressedLength, so the
    // multiplication must not overflow.
    EXPECT_EQ(DecompressionAllowance::ForInput(0).Limit(), kDecompressionFloor);
    EXPECT_EQ(DecompressionAllowance::ForInput(1000).Limit(), kDecompressionFloor);
    EXPECT_EQ(DecompressionAllowance::ForInput(std::uint64_t{10} << 20).Limit(), kMaxDecompressionRatio * (10 << 20));
    EXPECT_EQ(DecompressionAllowance::ForInput(std::uint64_t{1} << 30).Limit(), kMaxDecompressedLength);
    EXPECT_EQ(DecompressionAllowance::ForInput(~std::uint64_t{0}).Limit(), kMaxDecompressedLength);
    // Take refuses without using anything when a request would pass the limit: 6 is taken, 5 more
    // would make 11 and is refused, and 4 more reaches exactly 10.
    DecompressionAllowance allowance(10);
    EXPECT_TRUE(allowance.Take(6));
    EXPECT_FALSE(allowance.Take(5));
    EXPECT_TRUE(allowance.Take(4));
    EXPECT_EQ(allowance.Used(), 10u);
}

// An archive of a few tens of kilobytes that decompresses to far more than its
// allowance is refused once the allowance is used up; a large entry within it
// streams through in pieces. Neither is ever held whole.
TEST(FileSetArchiveReader, RefusesADecompressionBombWithBoundedMemory)
{
    const std::uint32_t withinFloor = 60u << 20;
    const std::uint32_t beyondFloor = 100u << 20;
    const Bytes large = ArchiveOfZeros("large.stl", withinFloor);
    const Bytes bomb = ArchiveOfZeros("bomb.stl", beyondFloor);
    // ArchiveOfZeros deflates at the highest level, so even the larger archive is tiny next to
    // what it holds.
    ASSERT_LT(bomb.size(), 300u * 1024);

    // A rise in peak memory of 32 MiB or more would mean an entry was held whole; a reading of 0
    // counts as unmeasurable and skips the check.
    const std::uint64_t before = PeakResidentBytes();
    CountingReceiver receiver;
    DecompressionAllowance allowance = DecompressionAllowance::ForInput(large.size());
    std::string error;
    EXPECT_TRUE(ReadFileSetArchive(large, receiver, allowance, error)) << error;
    EXPECT_EQ(receiver.bytes, withinFloor);

    CountingReceiver bombed;
    DecompressionAllowance bombAllowance = DecompressionAllowance::ForInput(bomb.size());
    FileSetArchiveStream stream(bombed, bombAllowance);
    // The whole compressed input goes in one Put. The stream must stop once the allowance runs
    // out, having passed at most the floor to the receiver and never buffered more than
    // kMaxPendingContent.
    EXPECT_FALSE(stream.Put(bomb));
    EXPECT_NE(stream.Error().find("decompression bomb"), std::string::npos) << stream.Error();
    EXPECT_LE(bombed.bytes, kDecompressionFloor);
    EXPECT_LE(stream.PeakPendingContent(), kMaxPendingContent);
    const std::uint64_t after = PeakResidentBytes();
    if (before > 0) {
        EXPECT_LT(after - before, std::uint64_t{32} << 20) << "the reader held content";
    }
}

// Records of empty entries named "e000000", "e000001" and so on, in order.
std::string EmptyRecords(std::uint64_t count, std::size_t nameLength = 7)
{
    // Zero-padding makes the names sort in numeric order, as the reader requires. nameLength must
    // exceed the digit count of the last index, and each record is 9 + the name's length since it
    // carries no data.
    std::string content;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        name = "e" + std::string(nameLength - 1 - name.size(), '0') + name;
        content += RawRecord(static_cast<std::uint32_t>(9 + name.size()), static_cast<std::uint32_t>(name.size()),
                             name + '\0');
    }
    return content;
}

// A small archive of very many entries is refused at the first entry beyond
// the bound, before the receiver hears of it; so is one whose names together
// are too long. Up to the bounds, everything is read.
TEST(FileSetArchiveReader, BoundsTheEntriesAndTheirNames)
{
    const std::size_t longName = kMaxEntryNameLength;
    // How many names of the longest allowed length fit in the per-file budget of name bytes.
    const std::uint64_t longNamesAllowed = kMaxEntryNameBytesPerFile / longName;
    const struct {
        const char* label;
        std::string content;
        bool accepted;
        std::uint64_t heard;
    } cases[] = {
        {"entries at the bound", EmptyRecords(kMaxEntriesPerFile), true, kMaxEntriesPerFile},
        {"one entry beyond", EmptyRecords(kMaxEntriesPerFile + 1), false, kMaxEntriesPerFile},
        {"long names at the bound", EmptyRecords(longNamesAllowed, longName), true, longNamesAllowed},
        {"long names beyond", EmptyRecords(longNamesAllowed + 1, longName), false, longNamesAllowed},
    };
    // Each case feeds the whole archive at once, then checks how many entries the receiver heard
    // of and that Refused is set exactly when the case is refused.
    for (const auto& c : cases) {
        const Bytes archive = GzipOf(c.content);
        CountingReceiver receiver;
        DecompressionAllowance allowance = DecompressionAllowance::ForInput(archive.size());
        FileSetArchiveStream stream(receiver, allowance);
        // && skips Finish once Put has already refused.
        const bool accepted = stream.Put(archive) && stream.Finish();
        EXPECT_EQ(accepted, c.accepted) << c.label << ": " << stream.Error();
        EXPECT_EQ(stream.EntryCount(), c.heard) << c.label;
        EXPECT_EQ(stream.Refused(), !c.accepted) << c.label;
        if (!c.accepted) {
            EXPECT_NE(stream.Error().find("likely archive bomb"), std::string::npos) << c.label << ": " << stream.Error();
        }
    }
    std::string error;
    // The whole-archive reader refuses at the same bound and names the count in its message.
    EXPECT_FALSE(ExtractFileSetArchive(GzipOf(EmptyRecords(kMaxEntriesPerFile + 1)), error));
    EXPECT_NE(error.find("more than 100000 entries"), std::string::npos) << error;
}

// Nested payloads draw on the same allowance: a count of entries over all the
// archives of one file.
TEST(DecompressionAllowance, CountsEntriesOverEveryArchiveOfTheFile)
{
    // A 1 GiB allowance keeps the length limit out of the way, so only the entry count matters.
    DecompressionAllowance allowance(std::uint64_t{1} << 30);
    // Each archive holds one more than half the bound, so the two together pass it.
    const Bytes half = GzipOf(EmptyRecords(kMaxEntriesPerFile / 2 + 1));
    CountingReceiver first;
    std::string error;
    EXPECT_TRUE(ReadFileSetArchive(half, first, allowance, error)) << error;
    CountingReceiver second;
    EXPECT_FALSE(ReadFileSetArchive(half, second, allowance, error));
    // The second read stops at the bound, so the shared count ends at exactly kMaxEntriesPerFile.
    EXPECT_EQ(allowance.Entries(), kMaxEntriesPerFile);
}

// One valid record: length 12 = 9 + 2 + 1 for the name "ab" and the data "x".
Bytes Good() { return GzipOf(RawRecord(12, 2, std::string("ab\0x", 4))); }

Bytes Changed(Bytes bytes, std::size_t offsetFromEnd, std::uint8_t mask)
{
    // Counts from the end, where the gzip trailer sits: the CRC-32 fills the eighth to fifth last
    // bytes, so an offset of 6 lands in it.
    bytes[bytes.size() - offsetFromEnd] ^= mask;
    return bytes;
}

Bytes Truncated(Bytes bytes, std::size_t count)
{
    bytes.resize(bytes.size() - count);
    return bytes;
}

Bytes Appended(Bytes bytes, const Bytes& tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Each case breaks one rule. RecordShorterThanItsName claims 10 bytes where 9 + 2 already needs
// 11, and RecordRunsPastTheEnd claims 40 bytes for 12 of content. CutInsideTheHeader leaves two
// bytes of a following header. OutOfOrder and Repeated break the strictly rising name order.
// NameLongerThanAnyPath is one byte over kMaxEntryNameLength.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedArchiveTest,
    testing::Values(MalformedCase{"NotGzip", ToBytes("plain text, not compressed")},
                    MalformedCase{"Empty", Bytes()},
                    MalformedCase{"Truncated", Truncated(Good(), 3)},
                    MalformedCase{"CrcDoesNotMatch", Changed(Good(), 6, 0x01)},
                    MalformedCase{"BytesAfterTheStream", Appended(Good(), ToBytes("junk"))},
                    MalformedCase{"SecondMember", Appended(Good(), Good())},
                    MalformedCase{"RecordShorterThanItsName", GzipOf(RawRecord(10, 2, std::string("ab\0", 3)))},
                    MalformedCase{"RecordRunsPastTheEnd", GzipOf(RawRecord(40, 2, std::string("ab\0x", 4)))},
                    MalformedCase{"NoZeroAfterTheName", GzipOf(RawRecord(12, 2, "abcx"))},
                    MalformedCase{"CutInsideTheHeader", GzipOf(RawRecord(12, 2, std::string("ab\0x", 4)) + "\1\0")},
                    MalformedCase{"OutOfOrder", GzipOf(RawRecord(11, 1, std::string("b\0x", 3)) +
                                                       RawRecord(11, 1, std::string("a\0x", 3)))},
                    MalformedCase{"NameLongerThanAnyPath",
                                  GzipOf(RawRecord(10 + kMaxEntryNameLength, kMaxEntryNameLength + 1,
                                                   std::string(kMaxEntryNameLength + 1, 'n') + '\0'))},
                    MalformedCase{"Repeated", GzipOf(RawRecord(11, 1, std::string("a\0x", 3)) +
                                                     RawRecord(11, 1, std::string("a\0y", 3)))}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
