/*
 * Tests the search for a TorlaQuilra installation and for its configuration folders, using
 * registry keys and folders made for each test. The fixture creates one GUID-named root under
 * Software in both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, a Program Files folder and an APPDATA
 * folder. It passes the root and Program Files into QuilraSearchPlaces, so the code under test
 * looks only there. Tests register InstallPath values under "Torla <year>" or "Torla Quilra
 * <year>" subkeys. They then check the year chosen and the path found, with -1 and empty strings
 * meaning nothing was found. LoadConfigPaths builds on the same search and adds the folders read
 * from ConfigPaths.cfg or the APPDATA defaults.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/quilra_installation.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_registry_key.h"

namespace {

// A registry root of the test's own in both hives, a Program Files folder and
// APPDATA inside a scratch tree.
class QuilraInstallationTest : public testing::Test {
protected:
    ScratchFolder tree_;
    ScopedEnvironmentVariable appData_{L"APPDATA", tree_ / L"Roaming"};
    // Must come before user_, machine_ and places_, which are built from it, since members are
    // constructed in declaration order.
    const std::wstring root_ = UniqueTestKeyPath(L"Software");
    ScratchRegistryKey user_{HKEY_CURRENT_USER, root_};
    ScratchRegistryKey machine_{HKEY_LOCAL_MACHINE, root_};
    // Declared last so it can use both root_ and the tree; MakeFolder returns the full path of
    // Program Files.
    QuilraSearchPlaces places_{root_, tree_.MakeFolder(L"Program Files")};

    // An installation folder holding TorlaQuilra\TorlaQuilra.exe; returns the folder.
    std::wstring MakeInstallation(const std::wstring& name) const
    {
        // Only the program file's presence and path matter to the tests, so two bytes of content
        // are written.
        tree_.WriteFile(name + L"\\TorlaQuilra\\TorlaQuilra.exe", "MZ");
        return tree_ / name;
    }
    // The full program path that found.path is expected to hold when the program file exists.
    static std::wstring Program(const std::wstring& folder) { return folder + L"\\TorlaQuilra\\TorlaQuilra.exe"; }
};

TEST_F(QuilraInstallationTest, NothingRegisteredFindsNothing)
{
    const QuilraInstallation found = FindQuilraInstallation(2022, 2029, places_);
    EXPECT_EQ(found.releaseYear, -1);
    EXPECT_EQ(found.path, L"");
    const ConfigPaths paths = LoadConfigPaths(2022, 2029, places_);
    EXPECT_EQ(paths.installPath, L"");
    EXPECT_EQ(paths.machineCfgDir, L"");
    EXPECT_EQ(paths.releaseYear, -1);
}

// The HKEY_LOCAL_MACHINE key for 2024 loses to the HKEY_CURRENT_USER key for 2026, so the year
// decides before the hive does.
TEST_F(QuilraInstallationTest, NewestYearFirstAcrossHives)
{
    machine_.SetStringIn(L"Torla 2024", L"InstallPath", MakeInstallation(L"Q2024"));
    user_.SetStringIn(L"Torla 2026", L"InstallPath", MakeInstallation(L"Q2026"));
    const QuilraInstallation found = FindQuilraInstallation(2022, 2029, places_);
    EXPECT_EQ(found.releaseYear, 2026);
    EXPECT_EQ(found.path, Program(tree_ / L"Q2026"));
}

TEST_F(QuilraInstallationTest, WithinAYearUserHiveThenKeyWithoutTheProductWord)
{
    // Within 2025, a machine-hive key without "Quilra" beats a user-hive key with it. Once a plain
    // user key appears, it beats the plain machine key.
    user_.SetStringIn(L"Torla Quilra 2025", L"InstallPath", MakeInstallation(L"UserWithWord"));
    machine_.SetStringIn(L"Torla 2025", L"InstallPath", MakeInstallation(L"MachinePlain"));
    EXPECT_EQ(FindQuilraInstallation(2022, 2029, places_).path, Program(tree_ / L"MachinePlain"));

    user_.SetStringIn(L"Torla 2025", L"InstallPath", MakeInstallation(L"UserPlain"));
    EXPECT_EQ(FindQuilraInstallation(2022, 2029, places_).path, Program(tree_ / L"UserPlain"));
}

TEST_F(QuilraInstallationTest, InstallPathWithoutTheProgramFallsBackToProgramFiles)
{
    // InstallPath names a folder without the program, so the Program Files folder for that year is
    // used. The result is a folder with a trailing backslash, not a program path.
    user_.SetStringIn(L"Torla 2027", L"InstallPath", tree_.MakeFolder(L"Empty"));
    tree_.MakeFolder(L"Program Files\\Torla 2027\\TorlaQuilra");
    const QuilraInstallation found = FindQuilraInstallation(2022, 2029, places_);
    EXPECT_EQ(found.releaseYear, 2027);
    EXPECT_EQ(found.path, places_.programFiles + L"\\Torla 2027\\TorlaQuilra\\");
}

TEST_F(QuilraInstallationTest, YearRangeStartsAt2022)
{
    // A registered 2021 is never found, even when the range asked for starts at 2010. Ranges
    // ending at 2021, or starting after 2022, also find nothing.
    user_.SetStringIn(L"Torla 2021", L"InstallPath", MakeInstallation(L"Q2021"));
    EXPECT_EQ(FindQuilraInstallation(2010, 2029, places_).releaseYear, -1);

    user_.SetStringIn(L"Torla 2022", L"InstallPath", MakeInstallation(L"Q2022"));
    EXPECT_EQ(FindQuilraInstallation(2010, 2029, places_).releaseYear, 2022);
    EXPECT_EQ(FindQuilraInstallation(2010, 2021, places_).releaseYear, -1);
    EXPECT_EQ(FindQuilraInstallation(2023, 2029, places_).releaseYear, -1);
}

TEST_F(QuilraInstallationTest, DefaultsUnderAppDataWithoutAConfigurationFile)
{
    user_.SetStringIn(L"Torla 2026", L"InstallPath", MakeInstallation(L"Q"));
    const ConfigPaths paths = LoadConfigPaths(2022, 2029, places_);
    // With no configuration file, all four folders sit under APPDATA\Torla <year>\TorlaQuilra,
    // each ending in a backslash.
    const std::wstring root = tree_ / L"Roaming\\Torla 2026\\TorlaQuilra";
    EXPECT_EQ(paths.releaseYear, 2026);
    EXPECT_EQ(paths.machineCfgDir, root + L"\\MachineCfg\\");
    EXPECT_EQ(paths.typesDir, root + L"\\Types\\");
    EXPECT_EQ(paths.cfgDir, root + L"\\Cfg\\");
    EXPECT_EQ(paths.dataDir, root + L"\\Data\\");
}

TEST_F(QuilraInstallationTest, ConfigurationFileBesideTheProgramOrInTheFolder)
{
    // With no registry entry, the file in Program Files\Torla 2023\TorlaQuilra is used. Its CRLF
    // line ending is dropped and a trailing backslash is added to the value.
    tree_.WriteFile(L"Program Files\\Torla 2023\\TorlaQuilra\\ConfigPaths.cfg", "MACHINECFG=D:\\Shared\\M\r\n");
    const ConfigPaths fromFolder = LoadConfigPaths(2022, 2029, places_);
    EXPECT_EQ(fromFolder.installPath, places_.programFiles + L"\\Torla 2023\\TorlaQuilra\\");
    EXPECT_EQ(fromFolder.machineCfgDir, L"D:\\Shared\\M\\");

    const std::wstring folder = MakeInstallation(L"Q");
    // A newer registered 2024 installation now wins, and its file beside the program, with a bare
    // LF ending, supplies MACHINECFG.
    tree_.WriteFile(L"Q\\TorlaQuilra\\ConfigPaths.cfg", "MACHINECFG=E:\\M\n");
    user_.SetStringIn(L"Torla 2024", L"InstallPath", folder);
    const ConfigPaths fromProgram = LoadConfigPaths(2022, 2029, places_);
    EXPECT_EQ(fromProgram.installPath, Program(folder));
    EXPECT_EQ(fromProgram.machineCfgDir, L"E:\\M\\");
}

// Fifty-two lines that double the root (or repeat APPDATA and the root into
// it), as start-up reads them: the values that grow past any path are
// skipped, so the defaults stand and nothing grows.
TEST_F(QuilraInstallationTest, AConfigurationFileThatDoublesTheRootLeavesTheDefaults)
{
    // If every line were applied, each would at least double ROOTDIR, so 52 lines would multiply
    // its length by 2^52 or more.
    std::string doubling;
    for (int line = 0; line < 26; ++line) {
        doubling += "ROOTDIR=%ROOTDIR%%ROOTDIR%\r\nROOTDIR=%APPDATA%%ROOTDIR%%APPDATA%%ROOTDIR%\r\n";
    }
    const std::wstring folder = MakeInstallation(L"Q");
    tree_.WriteFile(L"Q\\TorlaQuilra\\ConfigPaths.cfg", doubling);
    user_.SetStringIn(L"Torla 2026", L"InstallPath", folder);
    const ConfigPaths paths = LoadConfigPaths(2022, 2029, places_);
    const std::wstring root = tree_ / L"Roaming\\Torla 2026\\TorlaQuilra";
    // The oversized values leave the install path and all four default folders unchanged.
    EXPECT_EQ(paths.installPath, Program(folder));
    EXPECT_EQ(paths.machineCfgDir, root + L"\\MachineCfg\\");
    EXPECT_EQ(paths.typesDir, root + L"\\Types\\");
    EXPECT_EQ(paths.cfgDir, root + L"\\Cfg\\");
    EXPECT_EQ(paths.dataDir, root + L"\\Data\\");
}

} // namespace
