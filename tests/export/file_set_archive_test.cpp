/*
 * Checks ArchiveFileSet's gzip output against records built by hand. Each record is a 32-bit
 * little-endian length of the whole record, a 32-bit name length, the name with a zero byte, then
 * the data. The table tests fix the record order, and a byte-for-byte test compares the output
 * with Crypto++'s Gzip over a large set. The remaining tests cover progress reports, cancelling
 * through the progress callback, and the optional length limit that makes the call return nothing.
 */
#include <gtest/gtest.h>

#include <cryptopp/gzip.h>

#include <string>
#include <vector>

#include "export_test_support.h"
#include "file_set_archive.h"
#include "little_endian.h"

namespace {

// The uncompressed records, built by hand from the format's table.
std::string Record(const std::string& name, const std::string& data)
{
    // The record length counts 4 + 4 header bytes, the name's zero byte and the data, hence 9 +
    // name + data; for "a" and "second" that is 9 + 1 + 6 = 16.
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

    // Lets GoogleTest show the label instead of the struct's raw bytes in failure messages.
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
    // Gunzip is the independent decoder, so this compares only the uncompressed layout and not the
    // compressed bytes.
    EXPECT_EQ(Gunzip(*archive), GetParam().content);
}

const std::string kHundred(100, 'x');

// In the first case 0x78 is 120 = 9 + 11 + 100 and 0x0b is the 11 bytes of "config.json"; in
// EntryWithoutBytes 0x12 is 18 = 9 + 9 + 0. The other cases show records sorted by unsigned byte
// value: a name that is a prefix comes first, capitals come before lower case, and the UTF-8 lead
// byte 0xC3 sorts after 'z'.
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

// Assigning to the same key replaces the data, so only one record for "a" reaches the archive.
TEST(ArchiveFileSet, SecondEntryUnderOneNameReplacesTheFirst)
{
    FileSet files;
    files["a"] = ToBytes("first");
    files["a"] = ToBytes("second");
    const std::optional<Bytes> archive = ArchiveFileSet(files);
    ASSERT_TRUE(archive);
    EXPECT_EQ(Gunzip(*archive), Record("a", "second"));
}

// The product's bytes are those of Crypto++'s Gzip with default settings; the
// archive computes its checksum on another core, which must not change a byte.
TEST(ArchiveFileSet, BytesEqualCryptoppGzipWithDefaultSettings)
{
    // Every seventh byte is pseudo-random and the rest follow a slowly changing pattern, so the
    // deflater meets both long matches and literals.
    std::string big(9u << 20, '\0'); // more than two slices, with a partial one at the end
    std::uint32_t state = 12345;
    for (size_t i = 0; i < big.size(); ++i) {
        state = state * 1103515245u + 12345u;
        big[i] = static_cast<char>(i % 7 == 0 ? (state >> 16) : (i / 50) & 0x3F);
    }
    // The noise continues from the same generator state, so the whole input is fixed from run to
    // run.
    std::string noise(300000, '\0');
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    FileSet files;
    files["parts\\big.stl"] = ToBytes(big);
    files["noise.bin"] = ToBytes(noise);
    files["config.json"] = ToBytes("{ \"MachineDefinition\" : {} }\n");
    // An entry without bytes still gets a record of its own.
    files["empty"] = {};

    std::string records;
    // Relies on the FileSet iterating in the same name order the archive writes its records.
    for (const auto& [name, data] : files) {
        records += Record(name, ToText(data));
    }
    std::string expected;
    CryptoPP::StringSource(records, true, new CryptoPP::Gzip(new CryptoPP::StringSink(expected)));

    const std::optional<Bytes> fromCopy = ArchiveFileSet(files);
    // Archiving a temporary copy must give exactly the same bytes as archiving the named set.
    const std::optional<Bytes> fromMove = ArchiveFileSet(FileSet(files));
    ASSERT_TRUE(fromCopy);
    ASSERT_TRUE(fromMove);
    EXPECT_EQ(*fromCopy, *fromMove);
    // ASSERT on the size stops the test before the index 9 below can read a result that is too
    // short.
    ASSERT_EQ(fromCopy->size(), expected.size());
    // Byte 9 names the operating system: 0 as Crypto++ writes it on Windows,
    // whatever the library of the build machine writes.
    EXPECT_EQ((*fromCopy)[9], 0);
    expected[9] = 0;
    EXPECT_TRUE(ToText(*fromCopy) == expected);
}

TEST(ArchiveFileSet, ReportsProgressUpToTheTotal)
{
    FileSet files;
    // 10 MiB of one repeated byte is enough work for several progress reports.
    files["a.stl"] = Bytes(10u << 20, 7);
    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
    int calls = 0;
    const auto archive = ArchiveFileSet(
        files,
        [&](std::string_view step, std::uint64_t done, std::uint64_t total) {
            // Every report must carry the step name passed as the last argument.
            EXPECT_EQ(step, "packing");
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastTotal = total;
            ++calls;
            return true;
        },
        "packing");
    ASSERT_TRUE(archive);
    // At least three reports, and the last one must reach the total.
    EXPECT_GE(calls, 3);
    EXPECT_EQ(lastDone, lastTotal);
    // The total is the uncompressed length, 9 + 5 for the record of "a.stl" plus its 10 MiB of
    // data, so progress counts record bytes and not compressed output.
    EXPECT_EQ(lastTotal, 9u + 5u + (10u << 20));
}

TEST(ArchiveFileSet, StopsWhenProgressAsksToCancel)
{
    FileSet files;
    files["a.stl"] = Bytes(20u << 20, 7);
    int calls = 0;
    const auto archive = ArchiveFileSet(
        files, [&](std::string_view, std::uint64_t, std::uint64_t) { return ++calls < 2; }, "packing");
    EXPECT_FALSE(archive);
    // Returning false on the second report stops the work: there are exactly two calls and no
    // archive.
    EXPECT_EQ(calls, 2);
}

// The 32-bit lengths cannot describe more; the limit is lowered to test it.
TEST(ArchiveFileSet, FailsInsteadOfPassingTheLengthLimit)
{
    FileSet incompressible;
    std::uint32_t state = 1;
    // Noise barely compresses, so the unlimited archive's length makes a tight threshold for the
    // limit argument.
    Bytes noise(200000);
    for (std::uint8_t& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    incompressible["noise"] = noise;
    // The last argument limits the archive's length: a limit equal to the unlimited result passes,
    // and one byte less fails.
    const std::uint64_t archiveLength = ArchiveFileSet(incompressible)->size();
    EXPECT_TRUE(ArchiveFileSet(incompressible, {}, "compressing", archiveLength));
    EXPECT_FALSE(ArchiveFileSet(incompressible, {}, "compressing", archiveLength - 1));

    FileSet oneRecord;
    oneRecord["name"] = Bytes(100);
    // A 4-byte name and 100 bytes of data make a 113-byte record. A limit of 112 fails even though
    // zeros compress far below it, so the limit also applies to record lengths.
    EXPECT_FALSE(ArchiveFileSet(oneRecord, {}, "compressing", 9 + 4 + 100 - 1)) << "record longer than the limit";
}

} // namespace
