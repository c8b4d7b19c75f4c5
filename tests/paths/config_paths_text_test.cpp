/*
 * Checks how a text of KEY=value lines overrides the default configuration directories.
 * MakePathMacros builds macro values from an application data folder and a release year,
 * SetDefaultDirectories fills ConfigPaths from them, and ApplyConfigPathsText then applies the
 * lines in order, changing the macros as it goes, so a ROOTDIR line affects only later lines.
 * ValueOfLine, ExpandPathMacros, JoinPath and ParentPath are also tested on their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/config_paths.h"

namespace {

const std::wstring kAppData = L"C:\\Users\\u\\AppData\\Roaming";
// The default root for release 2026; each default directory below is a subfolder of it ending in a
// backslash.
const std::wstring kRoot = kAppData + L"\\Torla 2026\\TorlaQuilra";

struct FileCase {
    const char* name;
    std::string file;
    std::wstring cfgDir;
    std::wstring typesDir;
    std::wstring machineCfgDir;
    std::wstring dataDir;
    // Makes test output show the case name instead of the struct's bytes.
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class ConfigPathsFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(ConfigPathsFileTest, AppliesTheLinesInFileOrder)
{
    PathMacros macros = MakePathMacros(kAppData, 2026);
    ConfigPaths paths;
    // Defaults must be set before the text is applied, since lines only replace what is already
    // there.
    SetDefaultDirectories(macros, paths);
    ApplyConfigPathsText(GetParam().file, macros, paths);
    EXPECT_EQ(paths.cfgDir, GetParam().cfgDir);
    EXPECT_EQ(paths.typesDir, GetParam().typesDir);
    EXPECT_EQ(paths.machineCfgDir, GetParam().machineCfgDir);
    EXPECT_EQ(paths.dataDir, GetParam().dataDir);
}

const std::wstring kCfg = kRoot + L"\\Cfg\\";
const std::wstring kTypes = kRoot + L"\\Types\\";
const std::wstring kMachines = kRoot + L"\\MachineCfg\\";
const std::wstring kData = kRoot + L"\\Data\\";

// Keys match as prefixes at the very start of a line, so ROOTDIR_OLD sets the root and
// DATA=%ROOTDIR%\x gives D:\Old\x\, while CFG does not match MACHINECFG and indented or lower-case
// keys match nothing. A byte order mark hides the first key, and a key with an empty value changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigPathsFileTest,
    testing::Values(
        FileCase{"NoFileContent", "", kCfg, kTypes, kMachines, kData},
        FileCase{"EveryKey", "CFG=D:\\C\nTYPES=D:\\T\nMACHINECFG=D:\\M\nDATA=D:\\D\n", L"D:\\C\\", L"D:\\T\\",
                 L"D:\\M\\", L"D:\\D\\"},
        FileCase{"RootDirChangesLaterLinesOnly",
                 "MACHINECFG=%ROOTDIR%\\M1\nROOTDIR=D:\\Shared\nDATA = %ROOTDIR%\\Data\n", kCfg, kTypes,
                 kRoot + L"\\M1\\", L"D:\\Shared\\Data\\"},
        FileCase{"OnlyRootDirKeepsDefaults", "ROOTDIR=D:\\Shared\n", kCfg, kTypes, kMachines, kData},
        FileCase{"PrefixMatchCountsAsTheKey", "ROOTDIR_OLD=D:\\Old\nDATA=%ROOTDIR%\\x\nTYPESX=E:\\T\n", kCfg,
                 L"E:\\T\\", kMachines, L"D:\\Old\\x\\"},
        FileCase{"MachineCfgIsNotTakenForCfg", "MACHINECFG=D:\\M\n", kCfg, kTypes, L"D:\\M\\", kData},
        FileCase{"LowerCaseAndIndentedKeysIgnored", "machinecfg=D:\\M\n MACHINECFG=D:\\N\n\tDATA=D:\\D\n", kCfg,
                 kTypes, kMachines, kData},
        FileCase{"BlanksTrimmedAndCarriageReturnDropped", "TYPES= \t D:\\Types Here \t\r\nDATA=D:\\D\r\n", kCfg,
                 L"D:\\Types Here\\", kMachines, L"D:\\D\\"},
        FileCase{"EqualsSignInsideTheValue", "DATA=D:\\a=b\n", kCfg, kTypes, kMachines, L"D:\\a=b\\"},
        FileCase{"FinalBackslashOnlyWhenMissing", "MACHINECFG=D:\\M\\\nDATA=D:/M/\n", kCfg, kTypes, L"D:\\M\\",
                 L"D:/M/\\"},
        FileCase{"VendorDirAsWritten", "CFG=%VENDORDIR%\nTYPES=%APPDATA%\\%PRODUCTDIR%\n", L"Torla 2026\\",
                 kAppData + L"\\TorlaQuilra\\", kMachines, kData},
        FileCase{"KeyWithoutValueChangesNothing", "TYPES\nTYPES=   \t\nDATA=\n", kCfg, kTypes, kMachines, kData},
        FileCase{"LaterEntryWins", "DATA=D:\\1\nDATA=D:\\2\n", kCfg, kTypes, kMachines, L"D:\\2\\"},
        FileCase{"ByteOrderMarkHidesTheFirstKey", "\xEF\xBB\xBFMACHINECFG=D:\\M\nDATA=D:\\D", kCfg, kTypes,
                 kMachines, L"D:\\D\\"},
        FileCase{"BytesAreCharactersOfTheSameValue", "DATA=D:\\Caf\xE9\n", kCfg, kTypes, kMachines,
                 L"D:\\Caf\u00E9\\"},
        FileCase{"CommentsAndOtherKeysIgnored", "# MACHINECFG=D:\\X\nOTHER=1\n\n", kCfg, kTypes, kMachines, kData}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigPathsWithoutAppData, NoDefaultPointsAtTheDriveRoot)
{
    PathMacros macros = MakePathMacros(L"", 2026);
    ConfigPaths paths;
    SetDefaultDirectories(macros, paths);
    // An empty application data folder leaves the defaults empty, not rooted at "\".
    EXPECT_EQ(paths.machineCfgDir, L"");
    EXPECT_EQ(paths.cfgDir, L"");

    // Entries that need the missing folder are not used; absolute ones are.
    ApplyConfigPathsText("MACHINECFG=%ROOTDIR%\\M\nTYPES=%APPDATA%\\T\nDATA=D:\\D\n", macros, paths);
    EXPECT_EQ(paths.machineCfgDir, L"");
    EXPECT_EQ(paths.typesDir, L"");
    EXPECT_EQ(paths.dataDir, L"D:\\D\\");

    // A root set by the file makes later %ROOTDIR% entries usable again.
    ApplyConfigPathsText("ROOTDIR=E:\\Q\nMACHINECFG=%ROOTDIR%\\M\n", macros, paths);
    EXPECT_EQ(paths.machineCfgDir, L"E:\\Q\\M\\");
}

std::string Repeated(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

// Values that would grow past any Windows path are skipped as if empty; the
// file is read in time linear in its size, so none of these takes long.
TEST(ConfigPathsThatGrow, ValuesLongerThanAPathAreNotApplied)
{
    // Without a length cap, a root of a few dozen characters doubled on each of 40 lines would
    // grow by a factor of about 2^40.
    const struct {
        const char* label;
        std::string file;
    } cases[] = {
        {"root doubled on each line", Repeated("ROOTDIR=%ROOTDIR%%ROOTDIR%\n", 40)},
        {"application data folder repeated into the root",
         Repeated("ROOTDIR=%APPDATA%%APPDATA%%APPDATA%%APPDATA%%ROOTDIR%%ROOTDIR%\n", 40)},
        {"a long line of macros", "DATA=" + Repeated("%ROOTDIR%", 100000) + "\n"},
    };
    for (const auto& c : cases) {
        PathMacros macros = MakePathMacros(kAppData, 2026);
        ConfigPaths paths;
        SetDefaultDirectories(macros, paths);
        ApplyConfigPathsText(c.file, macros, paths);
        EXPECT_LE(macros.rootDir.size(), kMaxPathLength) << c.label;
        EXPECT_EQ(paths.cfgDir, kCfg) << c.label;
        EXPECT_EQ(paths.typesDir, kTypes) << c.label;
        EXPECT_EQ(paths.machineCfgDir, kMachines) << c.label;
        EXPECT_EQ(paths.dataDir, kData) << c.label;
    }
}

TEST(ConfigPathsThatGrow, AValueUpToThePathLimitIsApplied)
{
    PathMacros macros = MakePathMacros(L"", 2026);
    ConfigPaths paths;
    // Exactly kMaxPathLength characters: 3 for the drive prefix plus kMaxPathLength - 3.
    const std::string longest = "D:\\" + std::string(kMaxPathLength - 3, 'x');
    ApplyConfigPathsText("ROOTDIR=" + longest + "\nDATA=%ROOTDIR%\nCFG=%ROOTDIR%x\nTYPES=" + longest + "\n", macros,
                         paths);
    EXPECT_EQ(macros.rootDir.size(), kMaxPathLength);
    // The added final backslash may take an accepted value one past the limit, while CFG's extra
    // "x" pushes the value over before that, so cfgDir keeps its empty starting value.
    EXPECT_EQ(paths.dataDir.size(), kMaxPathLength + 1);
    EXPECT_EQ(paths.cfgDir, L"");
    EXPECT_EQ(paths.typesDir.size(), kMaxPathLength + 1);
}

TEST(ValueOfLine, TrimsTheTextAfterTheFirstEqualsSign)
{
    // Only text after the first '=' is kept, with blanks, tabs, CR and LF trimmed from both ends;
    // without '=' the value is empty.
    EXPECT_EQ(ValueOfLine(L"KEY=  v = w \t\r\n"), L"v = w");
    EXPECT_EQ(ValueOfLine(L"KEY"), L"");
    EXPECT_EQ(ValueOfLine(L"KEY= \t"), L"");
    EXPECT_EQ(ValueOfLine(L"=x"), L"x");
}

TEST(ExpandPathMacros, InsertedTextIsSearchedOnlyForLaterMacros)
{
    // Macros are replaced one name after another, and inserted text is searched only for names
    // replaced later: %PRODUCTDIR% inside the application data value is expanded, %APPDATA% is
    // not, and %VENDORDIR% inside the root stays as written. Lower-case or unterminated names are
    // left alone.
    PathMacros macros = MakePathMacros(L"A%APPDATA%%PRODUCTDIR%", 2024);
    EXPECT_EQ(ExpandPathMacros(macros, L"%APPDATA%|%APPDATA%"), L"A%APPDATA%TorlaQuilra|A%APPDATA%TorlaQuilra");
    EXPECT_EQ(ExpandPathMacros(macros, L"%VENDORDIR%\\%PRODUCTDIR%"), L"Torla 2024\\TorlaQuilra");
    EXPECT_EQ(ExpandPathMacros(macros, L"%appdata%%ROOTDIR"), L"%appdata%%ROOTDIR");
    macros.rootDir = L"R%VENDORDIR%";
    EXPECT_EQ(ExpandPathMacros(macros, L"%ROOTDIR%"), L"R%VENDORDIR%");
}

TEST(PathText, JoinAndParentFollowWindowsRules)
{
    // A backslash is added only when the base is not empty and does not already end in a separator
    // or a drive colon.
    EXPECT_EQ(JoinPath(L"D:\\Q", L"TorlaQuilra"), L"D:\\Q\\TorlaQuilra");
    EXPECT_EQ(JoinPath(L"D:\\Q\\", L"x"), L"D:\\Q\\x");
    EXPECT_EQ(JoinPath(L"D:/Q/", L"x"), L"D:/Q/x");
    EXPECT_EQ(JoinPath(L"D:", L"x"), L"D:x");
    EXPECT_EQ(JoinPath(L"", L"x"), L"x");

    // Trailing separators are dropped first, a drive root stays itself, and a bare name has an
    // empty parent.
    EXPECT_EQ(ParentPath(L"P\\TorlaQuilra\\TorlaQuilra.exe"), L"P\\TorlaQuilra");
    EXPECT_EQ(ParentPath(L"P\\TorlaQuilra\\"), L"P\\TorlaQuilra");
    EXPECT_EQ(ParentPath(L"P\\TorlaQuilra\\\\"), L"P\\TorlaQuilra");
    EXPECT_EQ(ParentPath(L"C:\\x"), L"C:\\");
    EXPECT_EQ(ParentPath(L"C:\\"), L"C:\\");
    EXPECT_EQ(ParentPath(L"name"), L"");
}

} // namespace
