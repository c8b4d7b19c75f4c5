/*
 * Checks the helpers that say whether a folder holds machine files and where the default machine
 * folder lies, each against a throw-away folder tree. A table of FolderCase rows builds files and
 * subfolders under one folder. Each row expects FolderHasMachineFile to count only a regular file
 * directly inside whose name ends in .mcfg, in any letter case, with something before the dot, and
 * checks it with and without a trailing backslash. The DefaultMachineDirectoryTest fixture points
 * APPDATA at the scratch tree for its lifetime, so each test sees only the release folders it
 * makes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/machine_directory.h"
#include "common/text_encoding.h"
#include "tests/support/scratch_folder.h"

namespace {

// One table row. Each file is written with "{}" as its content, and each folder is made empty.
struct FolderCase {
    const char* name;
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    bool hasMachineFile;
    // Lets gtest print a failing row by its name instead of dumping the structure's bytes.
    friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
};

class FolderHasMachineFileTest : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderHasMachineFileTest, LooksOnlyAtRegularFilesDirectlyInside)
{
    ScratchFolder tree;
    const std::wstring folder = tree.MakeFolder(L"Machines");
    for (const auto& file : GetParam().files) {
        tree.WriteFile(L"Machines\\" + file, "{}");
    }
    for (const auto& sub : GetParam().folders) {
        tree.MakeFolder(L"Machines\\" + sub);
    }
    EXPECT_EQ(FolderHasMachineFile(folder), GetParam().hasMachineFile);
    // The same folder with a trailing backslash must give the same answer, so the check cannot
    // depend on how the path ends.
    EXPECT_EQ(FolderHasMachineFile(folder + L"\\"), GetParam().hasMachineFile);
}

// The lambda names each instance after its row, so row names must be unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderHasMachineFileTest,
    testing::Values(FolderCase{"Empty", {}, {}, false}, FolderCase{"LowerCase", {L"mill.mcfg"}, {}, true},
                    FolderCase{"UpperCase", {L"BIG.MCFG"}, {}, true},
                    FolderCase{"WholeNameIsTheExtension", {L".mcfg"}, {}, false},
                    FolderCase{"BackupCopy", {L"a.mcfg.bak"}, {}, false},
                    FolderCase{"OtherExtensions", {L"a.json", L"mcfg"}, {}, false},
                    FolderCase{"OnlySubFolders", {}, {L"x.mcfg", L"y"}, false},
                    FolderCase{"FileInASubFolderDoesNotCount", {L"sub\\deep.mcfg"}, {}, false},
                    FolderCase{"AmongOthers", {L"a.txt", L"b.Mcfg"}, {L"c.mcfg"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A path that is missing, a file rather than a folder, or empty gives false from both helpers. The
// scratch folder itself is the one positive case for IsExistingFolder.
TEST(FolderHasMachineFile, MissingFolderOrAFileGivesFalse)
{
    ScratchFolder tree;
    const std::wstring file = tree.WriteFile(L"a.mcfg", "{}");
    EXPECT_FALSE(FolderHasMachineFile(tree / L"missing"));
    EXPECT_FALSE(FolderHasMachineFile(file));
    EXPECT_FALSE(FolderHasMachineFile(std::wstring()));
    EXPECT_TRUE(IsExistingFolder(tree.Path()));
    EXPECT_FALSE(IsExistingFolder(file));
    EXPECT_FALSE(IsExistingFolder(tree / L"missing"));
}

TEST(FolderHasMachineFile, Utf8FormFindsNamesOutsideTheCodePage)
{
    ScratchFolder tree;
    // The folder and file names hold characters that no single code page covers. They are written
    // through the wide API, then looked up through the UTF-8 overloads.
    tree.WriteFile(L"\u6A5F\u68B0 M\u00E4schinen\\\u03C6.mcfg", "{}");
    const std::string folder = WideToUtf8(tree / L"\u6A5F\u68B0 M\u00E4schinen");
    EXPECT_TRUE(IsExistingFolder(folder));
    EXPECT_TRUE(FolderHasMachineFile(folder));
}

class DefaultMachineDirectoryTest : public testing::Test {
protected:
    ScratchFolder tree_;
    // Declared after tree_, so it is built from a path that already exists and is destroyed first,
    // which restores APPDATA before the tree is removed.
    ScopedEnvironmentVariable appData_{L"APPDATA", tree_.Path()};

    std::wstring Candidate(int year) const
    {
        // The folder DefaultMachineDirectory is expected to return for a release year, ending in a
        // backslash.
        return tree_.Path() + L"\\Torla " + std::to_wstring(year) + L"\\TorlaQuilra\\MachineCfg\\";
    }
    void AddMachine(int year) const
    {
        tree_.WriteFile(L"Torla " + std::to_wstring(year) + L"\\TorlaQuilra\\MachineCfg\\m.mcfg", "{}");
    }
    std::wstring Fallback() const { return tree_.Path() + L"\\Torla Pelora\\Rigsmith\\"; }
};

TEST_F(DefaultMachineDirectoryTest, NewestReleaseWithAMachineFileWins)
{
    // Each newer release with a machine file replaces the previous answer, so 2022, then 2024,
    // then 2026 win in turn.
    AddMachine(2022);
    EXPECT_EQ(DefaultMachineDirectory(), Candidate(2022));
    AddMachine(2024);
    EXPECT_EQ(DefaultMachineDirectory(), Candidate(2024));
    AddMachine(2026);
    EXPECT_EQ(DefaultMachineDirectory(), Candidate(2026));
    EXPECT_EQ(DefaultMachineDirectoryUtf8(), WideToUtf8(Candidate(2026)));
}

TEST_F(DefaultMachineDirectoryTest, ReleasesOutsideTheRangeAndEmptyCandidatesAreSkipped)
{
    // Years 2027 and 2021 lie outside the range searched. In 2025 only.mcfg is a folder, and in
    // 2023 the only file is not .mcfg, so the fallback is expected.
    AddMachine(2027);
    AddMachine(2021);
    tree_.MakeFolder(L"Torla 2025\\TorlaQuilra\\MachineCfg\\only.mcfg");
    tree_.WriteFile(L"Torla 2023\\TorlaQuilra\\MachineCfg\\notes.txt", "");
    tree_.MakeFolder(L"Torla Pelora");
    EXPECT_EQ(DefaultMachineDirectory(), Fallback());
}

TEST_F(DefaultMachineDirectoryTest, FallbackFolderIsCreatedOnlyWhenItsParentExists)
{
    EXPECT_EQ(DefaultMachineDirectory(), Fallback());
    // With no "Torla Pelora" folder the fallback path is still returned, but nothing is created on
    // disk.
    EXPECT_FALSE(IsExistingFolder(Fallback())) << "the simulator's folder is not made for it";

    tree_.MakeFolder(L"Torla Pelora");
    EXPECT_EQ(DefaultMachineDirectory(), Fallback());
    EXPECT_TRUE(IsExistingFolder(Fallback()));
}

TEST_F(DefaultMachineDirectoryTest, UnusableAppDataGivesNoDirectory)
{
    {
        // A null value removes the variable for this block; the destructor restores it.
        ScopedEnvironmentVariable missing(L"APPDATA", nullptr);
        EXPECT_EQ(DefaultMachineDirectory(), L"");
        EXPECT_EQ(DefaultMachineDirectoryUtf8(), "");
    }
    {
        // "C:\" plus 300 letters makes 303 characters, more than the 260 of MAX_PATH, and an empty
        // result is expected.
        ScopedEnvironmentVariable tooLong(L"APPDATA", L"C:\\" + std::wstring(300, L'a'));
        EXPECT_EQ(DefaultMachineDirectory(), L"");
    }
}

} // namespace
