#include <gtest/gtest.h>

#include <cryptopp/crc.h>
#include <cryptopp/gzip.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/archive_writer.h"
#include "format/little_endian.h"
#include "format/parallel_gzip_writer.h"
#include "tests/export/export_test_support.h"

namespace {

// The uncompressed records, built by hand from the format's table.
std::string Record(const std::string& name, const std::string& data)
{
    std::string record(8, '\0');
    StoreLittleEndian32(reinterpret_cast<std::uint8_t*>(record.data()),
                        static_cast<std::uint32_t>(9 + name.size() + data.size()));
    StoreLittleEndian32(reinterpret_cast<std::uint8_t*>(record.data()) + 4, static_cast<std::uint32_t>(name.size()));
    return record + name + '\0' + data;
}

struct LayoutCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> added; // in the order they are added
    std::string content;                                    // the archive's uncompressed content

    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }
};

class ArchiveLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ArchiveLayoutTest, RecordsInByteOrder)
{
    FileSet files;
    for (const auto& [name, data] : GetParam().added) {
        files[name] = ToBytes(data);
    }
    const std::optional<Bytes> archive = ArchiveFileSet(files);
    ASSERT_TRUE(archive);
    EXPECT_EQ(Gunzip(*archive), GetParam().content);
}

const std::string kHundred(100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveLayoutTest,
    testing::Values(
        LayoutCase{"OneEntryOf100Bytes", {{"config.json", kHundred}},
                   std::string("\x78\0\0\0\x0b\0\0\0config.json\0", 20) + kHundred},
        LayoutCase{"PayloadBeforeConfiguration",
                   {{"Mill.TorlaSimCfg", "c"}, {"Mill.TorlaSim", "m"}},
                   Record("Mill.TorlaSim", "m") + Record("Mill.TorlaSimCfg", "c")},
        LayoutCase{"UpperCaseBeforeLowerCase", {{"b.pst", "1"}, {"Z.pst", "2"}, {"a.pst", "3"}},
                   Record("Z.pst", "2") + Record("a.pst", "3") + Record("b.pst", "1")},
        LayoutCase{"BytesCompareUnsigned", {{"\xC3\xA9.stl", "e"}, {"z.stl", "z"}},
                   Record("z.stl", "z") + Record("\xC3\xA9.stl", "e")},
        LayoutCase{"EntryWithoutBytes", {{"empty.stl", ""}, {"config.json", "{}"}},
                   Record("config.json", "{}") + std::string("\x12\0\0\0\x09\0\0\0empty.stl\0", 18)},
        LayoutCase{"EmptySet", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ArchiveFileSet, SecondEntryUnderOneNameReplacesTheFirst)
{
    FileSet files;
    files["a"] = ToBytes("first");
    files["a"] = ToBytes("second");
    const std::optional<Bytes> archive = ArchiveFileSet(files);
    ASSERT_TRUE(archive);
    EXPECT_EQ(Gunzip(*archive), Record("a", "second"));
}

// Geometry-like bytes (repeating structure with some noise) and noise that no
// deflate can shrink, the two kinds an export compresses.
std::string Geometry(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(i % 7 == 0 ? (seed >> 16) : (i / 50) & 0x3F);
    }
    return bytes;
}

std::string Noise(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

FileSet MixedFiles()
{
    FileSet files;
    files["parts\\big.stl"] = ToBytes(Geometry(5 * kGzipBlockSize + 12345, 1));
    files["noise.bin"] = ToBytes(Noise(2 * kGzipBlockSize + 99, 2));
    files["config.json"] = ToBytes("{ \"MachineDefinition\" : {} }\n");
    files["empty"] = {};
    return files;
}

std::string Records(const FileSet& files)
{
    std::string records;
    for (const auto& [name, data] : files) {
        records += Record(name, ToText(data));
    }
    return records;
}

std::string CryptoppGzip(const std::string& content)
{
    std::string compressed;
    CryptoPP::StringSource(content, true, new CryptoPP::Gzip(new CryptoPP::StringSink(compressed)));
    return compressed;
}

// Whatever the number of workers: the same bytes, which any gzip reader
// (here Crypto++'s, which shares no code with zlib) reads back as the records.
TEST(ArchiveFileSet, SameBytesWhateverTheNumberOfWorkers)
{
    const FileSet files = MixedFiles();
    const std::optional<Bytes> one = ArchiveFileSet(files, {}, kMaxArchiveLength, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(Gunzip(*one), Records(files));
    EXPECT_EQ(std::vector<std::uint8_t>(one->begin(), one->begin() + 10),
              (std::vector<std::uint8_t>{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0}))
        << "no name, no comment, time stamp 0, operating system 0";
    for (const unsigned workers : {2u, 3u, 8u}) {
        const std::optional<Bytes> many = ArchiveFileSet(files, {}, kMaxArchiveLength, workers);
        ASSERT_TRUE(many);
        EXPECT_TRUE(*many == *one) << workers << " workers";
    }
    const std::optional<Bytes> fromMove = ArchiveFileSet(FileSet(files), {}, kMaxArchiveLength, 2);
    ASSERT_TRUE(fromMove);
    EXPECT_TRUE(*fromMove == *one);
}

// Cutting the stream into blocks costs geometry little against the one-piece
// stream of Crypto++'s Gzip, and noise nothing beyond a fraction of a percent.
// (How a real bundle's size compares is measured by scripts/bench-export.)
TEST(ArchiveFileSet, SizeStaysNearSingleStreamDeflate)
{
    struct Case {
        const char* label;
        std::string content;
        double allowed; // largest ratio to Crypto++'s single stream
    };
    for (const Case& c : {Case{"geometry", Geometry(6 * kGzipBlockSize, 3), 1.01},
                          Case{"noise", Noise(6 * kGzipBlockSize, 4), 1.002}}) {
        FileSet files;
        files["entry"] = ToBytes(c.content);
        const std::optional<Bytes> archive = ArchiveFileSet(files, {}, kMaxArchiveLength, 2);
        ASSERT_TRUE(archive) << c.label;
        const std::size_t reference = CryptoppGzip(Records(files)).size();
        EXPECT_LE(static_cast<double>(archive->size()), c.allowed * static_cast<double>(reference))
            << c.label << ": " << archive->size() << " against " << reference;
        EXPECT_EQ(Gunzip(*archive), Records(files)) << c.label;
    }
}

// Streams of lengths around the block size, handed in whole or in odd pieces,
// compressed on one or several workers.
class ParallelGzipLengthTest : public testing::TestWithParam<std::size_t> {};

TEST_P(ParallelGzipLengthTest, ReadsBackWithTheWholeStreamsCrc)
{
    const std::string content = Geometry(GetParam(), 7).substr(0, GetParam() / 2) + Noise(GetParam() - GetParam() / 2, 8);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    std::optional<Bytes> first;
    for (const unsigned workers : {1u, 4u}) {
        for (const std::size_t piece : {content.size() + 1, std::size_t{65537}, std::size_t{333333}}) {
            ChunkedOutputSink sink(kMaxArchiveLength);
            {
                ParallelGzipWriter writer(sink, workers);
                for (std::size_t offset = 0; offset < content.size(); offset += piece) {
                    writer.Put(bytes + offset, std::min(piece, content.size() - offset));
                }
                writer.Finish();
            }
            const std::optional<Bytes> archive = sink.Take();
            ASSERT_TRUE(archive);
            if (!first) {
                first = archive;
                ASSERT_EQ(Gunzip(*archive), content);
                // The trailer's CRC-32, combined from the blocks', against one
                // computed over the whole by another library.
                CryptoPP::CRC32 whole;
                whole.Update(bytes, content.size());
                std::uint8_t crc[4];
                whole.Final(crc);
                EXPECT_TRUE(std::equal(crc, crc + 4, archive->end() - 8));
                EXPECT_EQ(LoadLittleEndian32(&*(archive->end() - 4)), static_cast<std::uint32_t>(content.size()));
            } else {
                EXPECT_TRUE(*archive == *first) << workers << " workers, pieces of " << piece;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AroundTheBlockSize, ParallelGzipLengthTest,
                         testing::Values(std::size_t{0}, std::size_t{1}, kGzipBlockSize - 1, kGzipBlockSize,
                                         kGzipBlockSize + 1, 2 * kGzipBlockSize, 4 * kGzipBlockSize + 4321));

// A writer given up half way (a cancelled or failed export) stops its workers
// and leaves: destroying it must not wait for the queued blocks, nor crash.
TEST(ParallelGzipWriter, GivenUpHalfWayStopsItsWorkers)
{
    const std::string content = Geometry(12 * kGzipBlockSize, 9);
    for (const unsigned workers : {1u, 3u}) {
        ChunkedOutputSink sink(kMaxArchiveLength);
        {
            ParallelGzipWriter writer(sink, workers);
            writer.Put(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        }
        EXPECT_LT(sink.Length(), content.size());
    }
}

TEST(ArchiveFileSet, ReportsProgressUpToTheTotal)
{
    FileSet files;
    files["a.stl"] = Bytes(10u << 20, 7);
    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
    int calls = 0;
    const auto archive = ArchiveFileSet(
        files,
        [&](std::uint64_t done, std::uint64_t total) {
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastTotal = total;
            ++calls;
            return true;
        });
    ASSERT_TRUE(archive);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_EQ(lastTotal, 9u + 5u + (10u << 20));
}

TEST(ArchiveFileSet, StopsWhenProgressAsksToCancel)
{
    FileSet files;
    files["a.stl"] = Bytes(20u << 20, 7);
    int calls = 0;
    const auto archive = ArchiveFileSet(
        files, [&](std::uint64_t, std::uint64_t) { return ++calls < 2; });
    EXPECT_FALSE(archive);
    EXPECT_EQ(calls, 2);
}

// The 32-bit lengths cannot describe more; the limit is lowered to test it.
TEST(ArchiveFileSet, FailsInsteadOfPassingTheLengthLimit)
{
    FileSet incompressible;
    std::uint32_t state = 1;
    Bytes noise(200000);
    for (std::uint8_t& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    incompressible["noise"] = noise;
    const std::uint64_t archiveLength = ArchiveFileSet(incompressible)->size();
    EXPECT_TRUE(ArchiveFileSet(incompressible, {}, archiveLength));
    EXPECT_FALSE(ArchiveFileSet(incompressible, {}, archiveLength - 1));

    FileSet oneRecord;
    oneRecord["name"] = Bytes(100);
    EXPECT_FALSE(ArchiveFileSet(oneRecord, {}, 9 + 4 + 100 - 1)) << "record longer than the limit";
}

} // namespace
