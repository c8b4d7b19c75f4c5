// The generic machines that come with the product are copied into the user's
// machine directory when they are missing there.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "addin/generic_machines.h"
#include "common/path_probe.h"
#include "common/unique_handle.h"
#include "tests/support/scratch_folder.h"

namespace {

// An unreadable or missing file gives "".
std::string Contents(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each test gets a fresh scratch folder with one generic machine A: A.mcfg and an A folder with
// nested files. Both directory paths end in a backslash when they are passed to the copy.
class GenericMachineCopy : public testing::Test {
protected:
    void SetUp() override
    {
        generic_ = folder_.MakeFolder(L"Generic Machines") + L"\\";
        machines_ = folder_.MakeFolder(L"Rigsmith") + L"\\";
        folder_.WriteFile(L"Generic Machines\\A.mcfg", "machine A");
        folder_.WriteFile(L"Generic Machines\\A\\config.json", "config A");
        folder_.WriteFile(L"Generic Machines\\A\\parts\\base.stl", "base A");
    }

    [[nodiscard]] std::wstring Machine(const std::wstring& relative) const { return machines_ + relative; }
    // Returns how many machines were copied in this run.
    int Copy() const { return CopyMissingGenericMachines(generic_, machines_); }

    ScratchFolder folder_;
    std::wstring generic_;
    std::wstring machines_;
};

TEST_F(GenericMachineCopy, EmptyDirectoryReceivesTheMachineAndItsFolder)
{
    // B is skipped because only the lower-case extension counts, and readme.txt is skipped too, so
    // the count is 1. A second run copies nothing.
    folder_.WriteFile(L"Generic Machines\\B.MCFG", "upper case");
    folder_.MakeFolder(L"Generic Machines\\B");
    folder_.WriteFile(L"Generic Machines\\readme.txt", "not a machine");
    EXPECT_EQ(Copy(), 1);
    EXPECT_EQ(Contents(Machine(L"A.mcfg")), "machine A");
    EXPECT_EQ(Contents(Machine(L"A\\config.json")), "config A");
    EXPECT_EQ(Contents(Machine(L"A\\parts\\base.stl")), "base A");
    EXPECT_FALSE(PathExists(Machine(L"B.MCFG"))) << "the extension is compared with its letter case";
    EXPECT_FALSE(PathExists(Machine(L"B")));
    EXPECT_FALSE(PathExists(Machine(L"readme.txt")));
    EXPECT_EQ(Copy(), 0) << "a second run finds the machine present";
}

// An existing .mcfg alone marks the machine as present: nothing is overwritten and its folder is
// not created.
TEST_F(GenericMachineCopy, PresentMachineFileMeansNothingIsCopiedEvenWithoutItsFolder)
{
    folder_.WriteFile(L"Rigsmith\\A.mcfg", "the user's A");
    EXPECT_EQ(Copy(), 0);
    EXPECT_EQ(Contents(Machine(L"A.mcfg")), "the user's A");
    EXPECT_FALSE(PathExists(Machine(L"A")));
}

TEST_F(GenericMachineCopy, FilesTheUserHasInTheFolderAreKept)
{
    // Files that already exist in the folder are kept, and missing ones are still added. The
    // machine counts as copied.
    folder_.WriteFile(L"Rigsmith\\A\\config.json", "the user's config");
    EXPECT_EQ(Copy(), 1);
    EXPECT_EQ(Contents(Machine(L"A.mcfg")), "machine A");
    EXPECT_EQ(Contents(Machine(L"A\\config.json")), "the user's config");
    EXPECT_EQ(Contents(Machine(L"A\\parts\\base.stl")), "base A");
}

TEST_F(GenericMachineCopy, MachineThatCannotBeCopiedIsSkippedAndTheNextIsCopied)
{
    folder_.WriteFile(L"Generic Machines\\B.mcfg", "machine B");
    folder_.WriteFile(L"Generic Machines\\B\\config.json", "config B");
    folder_.WriteFile(L"Generic Machines\\C.mcfg", "machine C");
    folder_.WriteFile(L"Generic Machines\\C\\config.json", "config C");
    // Another program holds A.mcfg open for itself alone.
    const std::wstring locked = generic_ + L"A.mcfg";
    // A share mode of 0 blocks every other open, so reading A.mcfg fails and A is skipped.
    UniqueHandle lock(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.IsValid());
    // A file stands where C's folder would go.
    folder_.WriteFile(L"Rigsmith\\C", "in the way");

    // Only B is copied. C's machine file is not written, because its folder cannot be made where a
    // file already stands.
    EXPECT_EQ(Copy(), 1);
    EXPECT_FALSE(PathExists(Machine(L"A.mcfg")));
    EXPECT_EQ(Contents(Machine(L"B.mcfg")), "machine B");
    EXPECT_EQ(Contents(Machine(L"B\\config.json")), "config B");
    // A machine file without its folder would never be completed: C waits for the next launch.
    EXPECT_FALSE(PathExists(Machine(L"C.mcfg")));
    EXPECT_EQ(Contents(Machine(L"C")), "in the way");

    lock.Reset();
    std::filesystem::remove(std::filesystem::path(Machine(L"C")));
    // With the lock released and the blocking file removed, A and C are both copied in the next
    // run.
    EXPECT_EQ(Copy(), 2);
    EXPECT_EQ(Contents(Machine(L"A\\parts\\base.stl")), "base A");
    EXPECT_EQ(Contents(Machine(L"C\\config.json")), "config C");
}

// A missing source or target copies nothing, and the target folder is not created.
TEST_F(GenericMachineCopy, MissingFoldersCopyNothingAndRaiseNothing)
{
    EXPECT_EQ(CopyMissingGenericMachines(folder_ / L"none\\", machines_), 0);
    EXPECT_EQ(CopyMissingGenericMachines(generic_, folder_ / L"none\\"), 0);
    EXPECT_FALSE(PathExists(folder_ / L"none"));
}

} // namespace
