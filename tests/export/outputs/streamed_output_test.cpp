// The bundle written as it is made: into a file beside the target that takes
// its place only when complete, read back where the bundle's signature needs
// what followed the payload's; a cancelled or failed export leaves nothing behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "format/parallel_gzip_writer.h"
#include "outputs/machine_bundle.h"
#include "outputs/streamed_output_file.h"
#include "tests/export/export_test_support.h"
#include "tests/export/sample_machine.h"

namespace {

namespace fs = std::filesystem;

// Every file and folder below the scratch folder, with the files' contents.
std::map<std::string, std::string> Everything(const PortableScratchFolder& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Root())) {
        const std::string relative = fs::relative(entry.path(), folder.Root()).generic_string();
        found[relative] = entry.is_regular_file() ? folder.Read(relative) : std::string("<folder>");
    }
    return found;
}

TEST(StreamedOutputFile, TakesTheTargetsPlaceOnlyWhenCommitted)
{
    PortableScratchFolder folder;
    folder.Write("out/Mill.TorlaSimBundle", "the previous bundle");
    Result<std::unique_ptr<StreamedOutputFile>> file = StreamedOutputFile::Create(folder.Path("out/Mill.TorlaSimBundle"));
    ASSERT_TRUE(file) << file.Reason();
    // Pieces around the size the file gathers its writes in, and a header
    // written last that reaches from the file into what is still gathered.
    std::string expected(12, '\0');
    (*file)->Append(ToBytes(expected));
    for (const std::size_t size : {std::size_t{5}, std::size_t{1} << 20, std::size_t{5} << 20, std::size_t{77}}) {
        const std::string piece(size, static_cast<char>('a' + size % 26));
        (*file)->Append(ToBytes(piece));
        expected += piece;
    }
    (*file)->Overwrite(0, ToBytes("HEADER-12345"));
    expected.replace(0, 12, "HEADER-12345");
    EXPECT_EQ(folder.Read("out/Mill.TorlaSimBundle"), "the previous bundle") << "not before it is complete";
    ASSERT_TRUE((*file)->Commit());
    file->reset();
    EXPECT_EQ(folder.Read("out/Mill.TorlaSimBundle"), expected);
    EXPECT_EQ(Everything(folder).size(), 2u) << "the folder and the bundle, nothing beside them";
}

TEST(StreamedOutputFile, LeavesNothingWhenNotCommitted)
{
    PortableScratchFolder folder;
    folder.Write("kept/earlier.txt", "an earlier file");
    const auto before = Everything(folder);
    for (const char* target : {"kept/new/deeper/Mill.TorlaSimBundle", "kept/Mill.TorlaSimBundle"}) {
        Result<std::unique_ptr<StreamedOutputFile>> file = StreamedOutputFile::Create(folder.Path(target));
        ASSERT_TRUE(file) << file.Reason();
        (*file)->Append(ToBytes(std::string(3 << 20, 'x')));
        EXPECT_NE(Everything(folder), before) << "the bytes go to a file as they come";
        file->reset();
        EXPECT_EQ(Everything(folder), before) << target << ": the new file and the folders made for it went";
    }
}

// What was appended and overwritten comes back, whether it is in the file
// already or still gathered for the next write.
TEST(StreamedOutputFile, GivesBackWhatWasWritten)
{
    PortableScratchFolder folder;
    Result<std::unique_ptr<StreamedOutputFile>> file = StreamedOutputFile::Create(folder.Path("Mill.TorlaSimBundle"));
    ASSERT_TRUE(file) << file.Reason();
    std::string expected = std::string(1500000, 'a') + std::string(900000, 'b');
    (*file)->Append(ToBytes(expected.substr(0, 1500000)));
    (*file)->Append(ToBytes(expected.substr(1500000)));
    (*file)->Overwrite(1499990, ToBytes("0123456789ABCDEFGHIJ"));
    expected.replace(1499990, 20, "0123456789ABCDEFGHIJ");
    ASSERT_EQ((*file)->Length(), expected.size());
    struct Range {
        std::size_t offset;
        std::size_t length;
    };
    for (const Range range : {Range{0, 10}, Range{1499980, 40}, Range{1048570, 20}, Range{0, expected.size()},
                              Range{expected.size() - 7, 7}}) {
        Bytes back(range.length);
        (*file)->Reread(range.offset, back);
        EXPECT_EQ(ToText(back), expected.substr(range.offset, range.length)) << range.offset << "+" << range.length;
    }
    Bytes past(8);
    EXPECT_THROW((*file)->Reread(expected.size() - 7, past), StreamFailure);
    (*file)->Append(ToBytes("tail"));
    ASSERT_TRUE((*file)->Commit());
    EXPECT_EQ(folder.Read("Mill.TorlaSimBundle"), expected + "tail") << "reading back moved nothing";
}

// Cancelled at any report of its progress, the export writes nothing and
// leaves nothing: no partial bundle, no temporary file, no folder made for
// it, the earlier bundle as it was.
class CancelledBundleTest : public testing::TestWithParam<int> {};

TEST_P(CancelledBundleTest, LeavesEveryFileAsItWas)
{
    PortableScratchFolder folder;
    const std::wstring document = WriteSampleMachine(folder);
    folder.Write("machines/Mill/parts/base.stl", Noise(3 * kGzipBlockSize, 1));
    folder.Write("out/Mill.TorlaSimBundle", "an earlier bundle");
    const auto before = Everything(folder);
    int reports = 0;
    bool reachedTheEnd = true;
    std::wstring guid = kSampleGuid;
    for (const char* output : {"out/Mill.TorlaSimBundle", "out/new/Mill.TorlaSimBundle"}) {
        reports = 0;
        const Status written = WriteMachineBundle(document, folder.Path(output), L"Don't change", L"", &guid,
                                                  [&](ExportStep, std::uint64_t, std::uint64_t) {
                                                      return ++reports < GetParam();
                                                  });
        reachedTheEnd = written.Ok();
        if (!reachedTheEnd) {
            EXPECT_EQ(written.Kind(), FailureKind::kCancelled) << written.Reason();
            EXPECT_EQ(Everything(folder), before) << output << ", cancelled at report " << GetParam();
        }
    }
    EXPECT_FALSE(reachedTheEnd) << "the export reported its progress fewer than " << GetParam() << " times";
}

// Two reports come while reading, then one per megabyte of geometry
// compressed, then one as the bundle's archive ends and one before the
// finished file takes the target's place.
INSTANTIATE_TEST_SUITE_P(AtReports, CancelledBundleTest, testing::Values(1, 3, 4, 6, 7));

} // namespace
