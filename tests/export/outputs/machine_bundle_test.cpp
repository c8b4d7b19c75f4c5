/*
 * Tests WriteMachineBundle, which turns the sample machine's document into one signed bundle file
 * at a chosen path. The fixture writes the sample machine into a scratch folder and exports it
 * with a fixed orientation text and the sample GUID. It records the returned status's reason and
 * kind so later checks can use them. BundleEntries reads a written bundle back and opens its
 * signed entries. Two parameter tables cover how the chosen path decides the file that is written,
 * and how a failed write leaves the earlier file as it was.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>

#include "common/system_error_text.h"
#include "files/whole_file.h"
#include "outputs/machine_bundle.h"
#include "tests/export/export_test_support.h"
#include "tests/export/held_file.h"
#include "tests/export/sample_machine.h"

namespace {

class MachineBundleTest : public testing::Test {
protected:
    // Copies the sample GUID into a local on every call because WriteMachineBundle takes it by
    // pointer, so nothing the export does to it carries into the next call. The reason and kind
    // are stored even on success, so an assertion's message shows the latest status.
    bool Export(const std::wstring& output, const std::wstring& post = L"")
    {
        std::wstring guid = kSampleGuid;
        const Status written = WriteMachineBundle(document_, output, L"Don't change", post, &guid);
        lastFailure_ = written.Reason();
        lastKind_ = written.Kind();
        return written.Ok();
    }

    // A failed read is reported as a nonfatal failure naming the path, and the test goes on with
    // whatever bytes were read.
    std::map<std::string, std::string> BundleEntries(std::string_view relative)
    {
        Bytes bytes;
        EXPECT_EQ(ReadWholeFile(folder_.Path(relative), bytes), kWholeFileRead) << relative;
        return OpenSignedFile(bytes);
    }

    PortableScratchFolder folder_;
    // Members initialise in declaration order, so folder_ exists before WriteSampleMachine writes
    // the sample machine into it; moving this line above folder_ would use an unconstructed
    // folder.
    std::wstring document_ = WriteSampleMachine(folder_);
    std::string lastFailure_;
    FailureKind lastKind_ = FailureKind::kNone;
};

struct OutputCase {
    const char* label;
    const char* chosen;  // relative to the scratch folder
    const char* written; // the file that must appear
    // Lets the test runner print a case by its label instead of its raw bytes.
    friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.label; }
};

class BundleOutputTest : public MachineBundleTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(BundleOutputTest, WritesTheFileTheRuleNames)
{
    ASSERT_TRUE(Export(folder_.Path(GetParam().chosen))) << lastFailure_;
    EXPECT_TRUE(folder_.Exists(GetParam().written));
    const auto entries = BundleEntries(GetParam().written);
    ASSERT_EQ(entries.size(), 2u);
    // A std::map orders its keys bytewise, so the first entry is the machine payload, and its own
    // signed entries must hold the sample base geometry.
    EXPECT_EQ(entries.begin()->first, "Mill.TorlaSim");
    EXPECT_EQ(OpenSignedFile(ToBytes(entries.at("Mill.TorlaSim"))).at("parts\\base.stl"), kSampleGeometry);
}

// The table shows the naming rule: an exact bundle extension is kept; with no extension, or the
// extension in another letter case, the file is named after the machine; a dot in a folder name is
// no extension; missing folders are made.
INSTANTIATE_TEST_SUITE_P(
    Table, BundleOutputTest,
    testing::Values(OutputCase{"ExactExtension", "out/mill.TorlaSimBundle", "out/mill.TorlaSimBundle"},
                    OutputCase{"NoExtension", "out/mill", "out/Mill.TorlaSimBundle"},
                    OutputCase{"OtherLetterCase", "out/mill.torlasimbundle", "out/Mill.TorlaSimBundle"},
                    OutputCase{"DotOnlyInAFolderName", "my.folder/mill", "my.folder/Mill.TorlaSimBundle"},
                    OutputCase{"MissingFoldersAreMade", "new/deeper/still/m.TorlaSimBundle",
                               "new/deeper/still/m.TorlaSimBundle"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MachineBundleTest, ReplacesAnExistingBundle)
{
    // The old file is not a bundle at all, yet it is replaced by one with its two entries.
    folder_.Write("out/Mill.TorlaSimBundle", "an old bundle");
    ASSERT_TRUE(Export(folder_.Path("out/Mill.TorlaSimBundle"))) << lastFailure_;
    EXPECT_EQ(BundleEntries("out/Mill.TorlaSimBundle").size(), 2u);
}

TEST_F(MachineBundleTest, CarriesThePostUnderItsFileName)
{
    folder_.Write("posts/mill3x.pst", "post processor");
    ASSERT_TRUE(Export(folder_.Path("out/x.TorlaSimBundle"), folder_.Path("posts/mill3x.pst"))) << lastFailure_;
    const auto entries = BundleEntries("out/x.TorlaSimBundle");
    // The post is a third entry, keyed by its file name alone without its folder.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("mill3x.pst"), "post processor");
}

TEST_F(MachineBundleTest, WorksWithPathsOutsideTheCodePage)
{
    // Uses a second scratch folder so the machine, its files and the output all lie under a folder
    // whose name is outside the code page.
    PortableScratchFolder other;
    const std::wstring document = WriteSampleMachine(other, "J\xC3\xB8rn \xE6\x97\xA5\xE6\x9C\xAC");
    std::wstring guid = kSampleGuid;
    ASSERT_TRUE(WriteMachineBundle(document, other.Path("J\xC3\xB8rn \xE6\x97\xA5\xE6\x9C\xAC/out/b.TorlaSimBundle"),
                                   L"Don't change", L"", &guid));
    EXPECT_TRUE(other.Exists("J\xC3\xB8rn \xE6\x97\xA5\xE6\x9C\xAC/out/b.TorlaSimBundle"));
}

TEST_F(MachineBundleTest, WritesNothingWhenTheInputsFail)
{
    // The post is checked first: its folder does not exist, so either not-found code from the
    // system is accepted.
    EXPECT_FALSE(Export(folder_.Path("out/a.TorlaSimBundle"), folder_.Path("posts/missing.pst")));
    EXPECT_EQ(lastKind_, FailureKind::kUnreadableFile);
    // The system's own words, and the file they concern.
    EXPECT_TRUE(lastFailure_.ends_with("missing.pst\": " + SystemErrorText(ERROR_PATH_NOT_FOUND)) ||
                lastFailure_.ends_with("missing.pst\": " + SystemErrorText(ERROR_FILE_NOT_FOUND)))
        << lastFailure_;
    // Removes the sample machine's configuration, which WriteSampleMachine places at
    // machines/Mill/config.json.
    std::filesystem::remove(folder_.Root() / "machines" / "Mill" / "config.json");
    EXPECT_FALSE(Export(folder_.Path("out/a.TorlaSimBundle")));
    EXPECT_EQ(lastKind_, FailureKind::kMissingConfiguration);
    EXPECT_NE(lastFailure_.find("config.json"), std::string::npos) << lastFailure_;
    // Neither failed export created the output folder, so inputs are checked before anything is
    // written.
    EXPECT_FALSE(folder_.Exists("out"));
}

struct FailureCase {
    const char* label;
    // Returns a HeldFile that keeps a file open during the export, or null when nothing needs
    // holding.
    std::function<std::unique_ptr<HeldFile>(const PortableScratchFolder&)> arrange;
    const char* chosen;
    const char* reason; // a part of it: what the system says, and about which path
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }
};

class BundleWriteFailureTest : public MachineBundleTest, public testing::WithParamInterface<FailureCase> {};

// A bundle that cannot be written is a failed export, and the file that was
// there stays as it was.
TEST_P(BundleWriteFailureTest, ReturnsFalseAndKeepsThePreviousFile)
{
    folder_.Write("out/Mill.TorlaSimBundle", "the previous bundle");
    // A plain file at a place the first case needs as a folder.
    folder_.Write("blocker", "a file where a folder should be");
    std::unique_ptr<HeldFile> held = GetParam().arrange(folder_);
    EXPECT_FALSE(Export(folder_.Path(GetParam().chosen)));
    EXPECT_EQ(lastKind_, FailureKind::kSystem);
    EXPECT_NE(lastFailure_.find(GetParam().reason), std::string::npos) << lastFailure_;
    // Releases the hold before the reads below, which need to open the file.
    held.reset();
    EXPECT_EQ(folder_.Read("out/Mill.TorlaSimBundle"), "the previous bundle");
    EXPECT_EQ(folder_.Read("blocker"), "a file where a folder should be");
}

std::unique_ptr<HeldFile> NothingHeld(const PortableScratchFolder&) { return nullptr; }

// Every case must fail with kSystem: a folder under the file "blocker" cannot be made, the target
// is held open without sharing, or a folder has the target's name.
INSTANTIATE_TEST_SUITE_P(
    Table, BundleWriteFailureTest,
    testing::Values(FailureCase{"FolderCannotBeMade", NothingHeld, "blocker/out/x.TorlaSimBundle",
                                "cannot create the folder \""},
                    FailureCase{"TargetHeldWithoutSharing",
                                [](const PortableScratchFolder& f) {
                                    return std::make_unique<HeldFile>(f.Path("out/Mill.TorlaSimBundle"));
                                },
                                "out/Mill.TorlaSimBundle", "Mill.TorlaSimBundle\": "},
                    FailureCase{"TargetIsAFolder",
                                [](const PortableScratchFolder& f) {
                                    // Writing a file inside makes out/folder.TorlaSimBundle a
                                    // folder.
                                    f.Write("out/folder.TorlaSimBundle/inside", "x");
                                    return std::unique_ptr<HeldFile>();
                                },
                                "out/folder.TorlaSimBundle", "a folder of that name is in the way"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
