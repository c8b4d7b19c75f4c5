#include <gtest/gtest.h>

#include <cryptopp/crc.h>
#include <cryptopp/gzip.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/archive_writer.h"
#include "format/chunked_output_sink.h"
#include "format/little_endian.h"
#include "format/parallel_gzip_writer.h"
#include "format/place_holding_output.h"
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
    const Result<Bytes> archive = ArchiveFileSet(files);
    ASSERT_TRUE(archive) << archive.Reason();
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
    const Result<Bytes> archive = ArchiveFileSet(files);
    ASSERT_TRUE(archive);
    EXPECT_EQ(Gunzip(*archive), Record("a", "second"));
}

// Geometry-like bytes (repeating structure with some noise); with Noise, the
// two kinds an export compresses.
std::string Geometry(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(i % 7 == 0 ? (seed >> 16) : (i / 50) & 0x3F);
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
    const Result<Bytes> one = ArchiveFileSet(files, {}, kMaxArchiveLength, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(Gunzip(*one), Records(files));
    EXPECT_EQ(std::vector<std::uint8_t>(one->begin(), one->begin() + 10),
              (std::vector<std::uint8_t>{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0}))
        << "no name, no comment, time stamp 0, operating system 0";
    for (const unsigned workers : {2u, 3u, 8u}) {
        const Result<Bytes> many = ArchiveFileSet(files, {}, kMaxArchiveLength, workers);
        ASSERT_TRUE(many);
        EXPECT_TRUE(*many == *one) << workers << " workers";
    }
    const Result<Bytes> fromMove = ArchiveFileSet(FileSet(files), {}, kMaxArchiveLength, 2);
    ASSERT_TRUE(fromMove);
    EXPECT_TRUE(*fromMove == *one);
}

// Cutting the stream into blocks costs geometry little against the one-piece
// stream of Crypto++'s Gzip, and noise nothing beyond a fraction of a percent;
// geometry compressed once already (a payload inside a bundle), which deflate
// barely shrinks, keeps what a thorough search would find in it.
// (How a real bundle's size compares is measured by scripts/bench-export.)
TEST(ArchiveFileSet, SizeStaysNearSingleStreamDeflate)
{
    struct Case {
        const char* label;
        std::string content;
        double allowed; // largest ratio to Crypto++'s single stream
    };
    for (const Case& c : {Case{"geometry", Geometry(6 * kGzipBlockSize, 3), 1.01},
                          Case{"noise", Noise(6 * kGzipBlockSize, 4), 1.002},
                          Case{"compressed geometry", CryptoppGzip(Geometry(24 * kGzipBlockSize, 5)), 1.005}}) {
        FileSet files;
        files["entry"] = ToBytes(c.content);
        const Result<Bytes> archive = ArchiveFileSet(files, {}, kMaxArchiveLength, 2);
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
            ChunkedOutputSink sink;
            {
                ParallelGzipWriter writer(sink, workers);
                for (std::size_t offset = 0; offset < content.size(); offset += piece) {
                    writer.Put(std::span(bytes + offset, std::min(piece, content.size() - offset)));
                }
                writer.Finish();
            }
            const std::optional<Bytes> archive = sink.Take();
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
        ChunkedOutputSink sink;
        {
            ParallelGzipWriter writer(sink, workers);
            writer.Put(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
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
    EXPECT_EQ(archive.Kind(), FailureKind::kCancelled);
    EXPECT_EQ(calls, 2);
}

// The 32-bit lengths cannot describe more; the limit is lowered to test it.
TEST(ArchiveFileSet, FailsInsteadOfPassingTheLengthLimit)
{
    FileSet incompressible;
    incompressible["noise"] = ToBytes(Noise(200000, 1));
    const std::uint64_t archiveLength = ArchiveFileSet(incompressible)->size();
    EXPECT_TRUE(ArchiveFileSet(incompressible, {}, archiveLength));
    EXPECT_EQ(ArchiveFileSet(incompressible, {}, archiveLength - 1).Kind(), FailureKind::kTooLarge);

    FileSet oneRecord;
    oneRecord["name"] = Bytes(100);
    EXPECT_EQ(ArchiveFileSet(oneRecord, {}, 9 + 4 + 100 - 1).Kind(), FailureKind::kTooLarge)
        << "record longer than the limit";
}


// A part of the stream left open and filled in later (a signed container's
// header) unpacks to what was filled in, and gives the same bytes wherever it
// lies against the blocks (at the start, across a block boundary, in the 32
// KiB that prime the next block, longer than a block, in the last block),
// whenever it is filled (at once, or blocks later), on any number of workers,
// into an output that keeps places (memory) and into one that writes straight
// through and passes the bytes on in order once the place is filled.
struct OpenPartCase {
    const char* label;
    std::size_t offset;
    std::size_t length;
    std::size_t filledAfter; // more bytes of input put before the part is filled
    friend void PrintTo(const OpenPartCase& c, std::ostream* os) { *os << c.label; }
};

class OpenPartTest : public testing::TestWithParam<OpenPartCase> {};

TEST_P(OpenPartTest, UnpacksToWhatWasFilledInAndIsTheSameEachWay)
{
    const OpenPartCase& c = GetParam();
    const std::string content = Noise(5 * kGzipBlockSize + 777, 11).substr(0, 2 * kGzipBlockSize) +
                                Geometry(3 * kGzipBlockSize + 777, 12);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    const auto part = bytes.subspan(c.offset, c.length);
    const auto compress = [&](CompressedOutput& output, unsigned workers, std::size_t filledAfter) {
        ParallelGzipWriter writer(output, workers);
        const std::size_t fillAt = std::min(content.size(), c.offset + c.length + filledAfter);
        writer.Put(bytes.first(c.offset));
        const std::size_t open = writer.PutLater(c.length);
        writer.Put(bytes.subspan(c.offset + c.length, fillAt - c.offset - c.length));
        writer.Fill(open, part);
        writer.Put(bytes.subspan(fillAt));
        writer.Finish();
        return writer.OutputLength();
    };
    ChunkedOutputSink reference;
    compress(reference, 1, 0);
    const Bytes expected = reference.Take();
    ASSERT_EQ(Gunzip(expected), content);
    for (const unsigned workers : {1u, 3u}) {
        ChunkedOutputSink places;
        EXPECT_EQ(compress(places, workers, c.filledAfter), expected.size());
        EXPECT_TRUE(places.Take() == expected) << workers << " workers, places kept";

        ChunkedOutputSink destination;
        ChunkedOutputSink passedOn;
        PlaceHoldingOutput inOrder(destination, passedOn);
        EXPECT_EQ(compress(inOrder, workers, c.filledAfter), expected.size());
        EXPECT_TRUE(inOrder.Complete());
        EXPECT_TRUE(destination.Take() == expected) << workers << " workers, written straight through";
        EXPECT_TRUE(passedOn.Take() == expected) << workers << " workers, passed on in order";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenPartTest,
    testing::Values(OpenPartCase{"AtTheStartFilledAtTheEnd", 0, 800, std::size_t{1} << 30},
                    OpenPartCase{"AtTheStartFilledAtOnce", 0, 800, 0},
                    OpenPartCase{"AcrossABlockBoundary", kGzipBlockSize - 300, 600, 3 * kGzipBlockSize},
                    OpenPartCase{"InTheNextBlocksDictionary", 2 * kGzipBlockSize - 20000, 700, kGzipBlockSize},
                    OpenPartCase{"LongerThanABlock", kGzipBlockSize / 2, 2 * kGzipBlockSize, 10},
                    OpenPartCase{"InTheLastBlock", 5 * kGzipBlockSize + 10, 500, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// An entry whose header comes at its end unpacks to the entry of the header
// and the rest, the same bytes on any number of workers; what follows the
// header is compressed and written before the header is known.
TEST(ArchiveWriter, EntryWithItsHeaderLaterIsTheWholeEntry)
{
    const std::string header(780, 'h');
    // More blocks than are ever in flight, so that some are written before the header is known.
    const std::string rest = Noise(8 * kGzipBlockSize + 5, 21);
    const std::string post = Geometry(300000, 22);
    const std::string expected =
        Record("Mill.TorlaSim", header + rest) + Record("Mill.TorlaSimCfg", "configuration") + Record("Mill.pst", post);
    Bytes first;
    for (const unsigned workers : {1u, 2u, 5u}) {
        ChunkedOutputSink output;
        ChunkedOutputSink passedOn;
        PlaceHoldingOutput inOrder(output, passedOn);
        {
            ArchiveWriter archive(inOrder, workers);
            ASSERT_TRUE(archive.BeginEntryWithHeaderLater("Mill.TorlaSim", header.size()));
            const Bytes restBytes = ToBytes(rest);
            for (std::size_t offset = 0; offset < restBytes.size(); offset += 100000) {
                const std::size_t count = std::min<std::size_t>(100000, restBytes.size() - offset);
                ASSERT_TRUE(archive.Write(std::span(restBytes).subspan(offset, count)));
            }
            EXPECT_GT(output.Length(), kGzipBlockSize / 2) << "the blocks after the header went on meanwhile";
            ASSERT_TRUE(archive.EndEntryWithHeader(ToBytes(header)));
            ASSERT_TRUE(archive.AddEntry("Mill.TorlaSimCfg", ToBytes("configuration")));
            ASSERT_TRUE(archive.AddEntry("Mill.pst", ToBytes(post)));
            const Result<std::uint64_t> length = archive.Finish();
            ASSERT_TRUE(length) << length.Reason();
            EXPECT_EQ(*length, output.Length());
        }
        EXPECT_GT(inOrder.Reread(), kGzipBlockSize / 2) << "what followed the header was read back, in order";
        const Bytes archived = output.Take();
        EXPECT_TRUE(passedOn.Take() == archived);
        EXPECT_EQ(Gunzip(archived), expected) << workers << " workers";
        if (first.empty()) {
            first = archived;
        }
        EXPECT_TRUE(archived == first) << workers << " workers";
    }
}

// Misuse is a failure with a reason, never a damaged archive.
TEST(ArchiveWriter, RefusesEntriesThatBreakTheFormat)
{
    struct Case {
        const char* label;
        std::function<Status(ArchiveWriter&)> misuse;
    };
    const Bytes three = ToBytes("abc");
    const Case cases[] = {
        {"NamesOutOfOrder",
         [&](ArchiveWriter& a) {
             (void)a.AddEntry("b", three);
             return a.AddEntry("a", three);
         }},
        {"NameTwice",
         [&](ArchiveWriter& a) {
             (void)a.AddEntry("a", three);
             return a.AddEntry("a", three);
         }},
        {"MoreBytesThanTheLength",
         [&](ArchiveWriter& a) {
             (void)a.BeginEntry("a", 2);
             return a.Write(three);
         }},
        {"FewerBytesThanTheLength",
         [&](ArchiveWriter& a) {
             (void)a.BeginEntry("a", 4);
             (void)a.Write(three);
             return a.AddEntry("b", three);
         }},
        {"EndedBeforeItsLength",
         [&](ArchiveWriter& a) {
             (void)a.BeginEntry("a", 4);
             return a.Finish().Status();
         }},
        {"HeaderOfAnotherLength",
         [&](ArchiveWriter& a) {
             (void)a.BeginEntryWithHeaderLater("a", 12);
             return a.EndEntryWithHeader(three);
         }},
        {"HeaderNeverGiven",
         [&](ArchiveWriter& a) {
             (void)a.BeginEntryWithHeaderLater("a", 3);
             return a.Finish().Status();
         }},
        {"BytesOutsideAnEntry", [&](ArchiveWriter& a) { return a.Write(three); }},
    };
    for (const Case& c : cases) {
        ChunkedOutputSink sink;
        ArchiveWriter archive(sink, 2);
        const Status status = c.misuse(archive);
        EXPECT_EQ(status.Kind(), FailureKind::kUnexpected) << c.label << ": " << status.Reason();
        EXPECT_FALSE(archive.AddEntry("z", three)) << c.label << ": the writer stays failed";
    }
}

// Everything goes to the destination at once, room left for each place; the
// bytes behind an open place are passed on once it and those before it are
// filled, in stream order, however the places are filled.
TEST(PlaceHoldingOutput, PassesEverythingOnInStreamOrder)
{
    ChunkedOutputSink destination;
    destination.Append(ToBytes("<header>"));
    ChunkedOutputSink passedOn;
    PlaceHoldingOutput inOrder(destination, passedOn);
    inOrder.Append(ToBytes("a"));
    const std::size_t first = inOrder.Reserve(2);
    inOrder.Append(ToBytes("c"));
    const std::size_t second = inOrder.Reserve(1);
    inOrder.Append(ToBytes("e"));
    EXPECT_EQ(destination.Length(), 8u + 6u) << "written at once, room left";
    EXPECT_EQ(passedOn.Length(), 1u) << "nothing passes an open place";
    EXPECT_THROW(inOrder.Fill(second, ToBytes("dd")), std::logic_error) << "not its length";
    inOrder.Fill(second, ToBytes("d"));
    EXPECT_EQ(passedOn.Length(), 1u);
    EXPECT_FALSE(inOrder.Complete());
    inOrder.Fill(first, ToBytes("bb"));
    EXPECT_TRUE(inOrder.Complete());
    inOrder.Append(ToBytes("f"));
    EXPECT_EQ(ToText(passedOn.Take()), "abbcdef");
    EXPECT_EQ(ToText(destination.Take()), "<header>abbcdef");
    EXPECT_EQ(inOrder.Reread(), 5u);
}

} // namespace
