/*
 * Tests WriteFileReplacing and WriteFilesReplacing against a scratch folder. Success means the
 * target holds exactly the new bytes and its missing folders exist. Failure means a system-kind
 * Status whose reason names the path, the earlier content kept, and no ".rigsmith-part" or
 * ".rigsmith-old" file left. ScopedFilePieceWriter swaps WriteFile for one of the failing writers
 * so that short writes and a full disk can be tested. FileSetReplacementTest checks that three
 * files are replaced all together or not at all.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "common/system_error_text.h"
#include "common/text_encoding.h"
#include "outputs/file_replacement.h"
#include "tests/export/export_test_support.h"
#include "tests/export/held_file.h"
#include "tests/export/outputs/failing_writers.h"

namespace {

using namespace std::chrono_literals;

// Files that a failed or finished write left behind: half-made new ones, or
// earlier ones moved aside.
int PartFilesLeft(const PortableScratchFolder& folder)
{
    int count = 0;
    // The walk is recursive, so leftovers beside nested targets such as a/b/c/out.bin are counted
    // too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Root())) {
        const std::string name = entry.path().filename().string();
        count += name.ends_with(".rigsmith-part") || name.ends_with(".rigsmith-old") ? 1 : 0;
    }
    return count;
}

TEST(WriteFileReplacing, WritesANewFileMakingItsFolders)
{
    PortableScratchFolder folder;
    const Bytes bytes = ToBytes("bundle bytes");
    // None of a, b or c exists beforehand, so the call itself must create all three folders.
    ASSERT_TRUE(WriteFileReplacing(folder.Path("a/b/c/out.bin"), bytes));
    EXPECT_EQ(folder.Read("a/b/c/out.bin"), "bundle bytes");
    EXPECT_EQ(PartFilesLeft(folder), 0);
}

TEST(WriteFileReplacing, ReplacesAnExistingFileWhole)
{
    PortableScratchFolder folder;
    // A 100000-byte file replaced by "short" would keep 99995 trailing 'o's if it were overwritten
    // in place without truncation. Replacing it with empty Bytes must then give an empty file, not
    // a failure.
    folder.Write("out.bin", std::string(100000, 'o'));
    ASSERT_TRUE(WriteFileReplacing(folder.Path("out.bin"), ToBytes("short")));
    EXPECT_EQ(folder.Read("out.bin"), "short");
    ASSERT_TRUE(WriteFileReplacing(folder.Path("out.bin"), Bytes()));
    EXPECT_EQ(folder.Read("out.bin"), "");
    EXPECT_EQ(PartFilesLeft(folder), 0);
}

TEST(WriteFileReplacing, WaitsForAProgramThatLetsGoSoon)
{
    PortableScratchFolder folder;
    folder.Write("out.bin", "old");
    // The write starts while the file is held and succeeds only if it is still retrying when the
    // hold ends about 300 ms later.
    HeldFile held(folder.Path("out.bin"));
    // std::launch::async forces a separate thread, so the write overlaps the sleep. The reference
    // capture stays valid because get() waits before folder is destroyed.
    auto writing = std::async(std::launch::async, [&] { return WriteFileReplacing(folder.Path("out.bin"), ToBytes("new")); });
    std::this_thread::sleep_for(300ms);
    // Released only after the sleep, so a write that gave up within 300 ms returns false below.
    held.Release();
    EXPECT_TRUE(writing.get());
    EXPECT_EQ(folder.Read("out.bin"), "new");
}

struct FailureCase {
    const char* label;
    const char* target;
    // Makes the target unwritable; what it returns holds the file until the checks.
    std::function<std::unique_ptr<HeldFile>(const PortableScratchFolder&)> arrange;
    const char* unchangedFile; // written before, must keep its content
    const char* reason;        // a part of the reason: the path concerned, and why
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }
};

class WriteFileReplacingFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(WriteFileReplacingFailureTest, ReturnsFalseAndKeepsWhatWasThere)
{
    PortableScratchFolder folder;
    // Written before arrange runs, so the file exists to be held. Writing "out/bundle/inside.txt"
    // makes out/bundle a folder, and writing "blocker" as a file keeps blocker/sub from being
    // created.
    folder.Write(GetParam().unchangedFile, "previous content");
    std::unique_ptr<HeldFile> held = GetParam().arrange(folder);
    const Status written = WriteFileReplacing(folder.Path(GetParam().target), ToBytes("new content"));
    EXPECT_FALSE(written);
    EXPECT_EQ(written.Kind(), FailureKind::kSystem);
    EXPECT_NE(written.Reason().find(GetParam().reason), std::string::npos) << written.Reason();
    // The hold ends before the reads below so they can open the file.
    held.reset();
    EXPECT_EQ(folder.Read(GetParam().unchangedFile), "previous content");
    EXPECT_EQ(PartFilesLeft(folder), 0);
}

std::unique_ptr<HeldFile> NothingHeld(const PortableScratchFolder&) { return nullptr; }

INSTANTIATE_TEST_SUITE_P(
    Table, WriteFileReplacingFailureTest,
    testing::Values(FailureCase{"TargetIsAFolder", "out/bundle", NothingHeld, "out/bundle/inside.txt",
                                "out\\bundle\": a folder of that name is in the way"},
                    FailureCase{"FolderCannotBeMade", "blocker/sub/x.bin", NothingHeld, "blocker",
                                "cannot create the folder \""},
                    FailureCase{"HeldWithoutSharing", "out/previous.bin",
                                [](const PortableScratchFolder& f) { return std::make_unique<HeldFile>(f.Path("out/previous.bin")); },
                                "out/previous.bin", "cannot write \""}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

namespace {

struct ShortWriteCase {
    const char* label;
    // reason is a std::string because the disk-full text comes from SystemErrorText at run time.
    FilePieceWriter writer;
    std::string reason;
    friend void PrintTo(const ShortWriteCase& c, std::ostream* os) { *os << c.label; }
};

class ShortWriteTest : public testing::TestWithParam<ShortWriteCase> {};

// A new file that does not hold every byte is never moved over the old one.
TEST_P(ShortWriteTest, LeavesTheTargetAsItWas)
{
    PortableScratchFolder folder;
    folder.Write("out.bin", "previous content");
    Status written;
    {
        const ScopedFilePieceWriter writer(GetParam().writer);
        // 10000 bytes of value 7. The halving writers pass wanted / 2 = 5000, which gives the
        // counts in the expected reasons.
        written = WriteFileReplacing(folder.Path("out.bin"), Bytes(10000, 7));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(written.Kind(), FailureKind::kSystem);
    // The expected reason is "cannot write", the target path as UTF-8 in quotes, a colon, then the
    // case's own reason.
    EXPECT_NE(written.Reason().find("cannot write \"" + WideToUtf8(folder.Path("out.bin")) + "\": " +
                                    GetParam().reason),
              std::string::npos)
        << written.Reason();
    EXPECT_EQ(folder.Read("out.bin"), "previous content");
    EXPECT_EQ(PartFilesLeft(folder), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortWriteTest,
    testing::Values(ShortWriteCase{"TakesFewerBytesAndSaysSo", TakesHalfAndSaysSo,
                                   "the system took 5000 of 10000 bytes (is the disk full?)"},
                    ShortWriteCase{"TakesFewerBytesButSaysAll", TakesHalfButSaysAll,
                                   "it holds 5000 bytes after 10000 were written"},
                    ShortWriteCase{"DiskFull", FindsTheDiskFull, SystemErrorText(ERROR_DISK_FULL)}),
    [](const auto& info) { return std::string(info.param.label); });

// Three files as one set: one that cannot be replaced leaves all three as
// they were, a file that was not there before included.
class FileSetReplacementTest : public testing::Test {
protected:
    void SetUp() override
    {
        // third.bin is left absent, so undoing a failed set must also remove a file it created.
        folder_.Write("set/first.bin", "first before");
        folder_.Write("set/second.bin", "second before");
    }

    Status WriteSet()
    {
        const Bytes first = ToBytes("first after");
        const Bytes second = ToBytes("second after");
        const Bytes third = ToBytes("third after");
        const FileContent files[] = {{folder_.Path("set/first.bin"), first},
                                     {folder_.Path("set/second.bin"), second},
                                     {folder_.Path("set/third.bin"), third}};
        // The three files are passed in this order: first, second, third.
        return WriteFilesReplacing(files);
    }

    void ExpectAsBefore()
    {
        EXPECT_EQ(folder_.Read("set/first.bin"), "first before");
        EXPECT_EQ(folder_.Read("set/second.bin"), "second before");
        // A rolled-back set must not leave behind the file that did not exist before.
        EXPECT_FALSE(folder_.Exists("set/third.bin"));
        EXPECT_EQ(PartFilesLeft(folder_), 0);
    }

    PortableScratchFolder folder_;
};

TEST_F(FileSetReplacementTest, ReplacesEveryFile)
{
    ASSERT_TRUE(WriteSet());
    EXPECT_EQ(folder_.Read("set/first.bin"), "first after");
    EXPECT_EQ(folder_.Read("set/second.bin"), "second after");
    EXPECT_EQ(folder_.Read("set/third.bin"), "third after");
    EXPECT_EQ(PartFilesLeft(folder_), 0);
}

TEST_F(FileSetReplacementTest, AFileHeldByAnotherProgramLeavesEveryFileAsItWas)
{
    Status written;
    {
        // The second file is held while the first comes before it in the set, so the first must be
        // put back as well.
        HeldFile held(folder_.Path("set/second.bin"));
        written = WriteSet();
    }
    EXPECT_FALSE(written);
    EXPECT_NE(written.Reason().find("cannot write \"" + WideToUtf8(folder_.Path("set/second.bin")) +
                                    "\", so none of the 3 files was changed: "),
              std::string::npos)
        << written.Reason();
    ExpectAsBefore();
}

TEST_F(FileSetReplacementTest, AShortWriteOfTheLastFileLeavesEveryFileAsItWas)
{
    Status written;
    {
        // Every file write in the set goes through the halving writer.
        const ScopedFilePieceWriter writer(TakesHalfAndSaysSo);
        written = WriteSet();
    }
    EXPECT_FALSE(written);
    EXPECT_NE(written.Reason().find("the system took"), std::string::npos) << written.Reason();
    ExpectAsBefore();
}

TEST_F(FileSetReplacementTest, AFolderInTheWayOfTheLastFileLeavesEveryFileAsItWas)
{
    // Writing a file inside set/third.bin makes it a folder. That is why ExpectAsBefore, which
    // requires third.bin to be absent, is not used here.
    folder_.Write("set/third.bin/inside", "x");
    const Status written = WriteSet();
    EXPECT_FALSE(written);
    EXPECT_NE(written.Reason().find("a folder of that name is in the way"), std::string::npos) << written.Reason();
    EXPECT_EQ(folder_.Read("set/first.bin"), "first before");
    EXPECT_EQ(folder_.Read("set/second.bin"), "second before");
    EXPECT_EQ(PartFilesLeft(folder_), 0);
}

} // namespace
