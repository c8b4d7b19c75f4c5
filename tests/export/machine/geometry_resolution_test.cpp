// One resolution of a machine's geometry: which files the export stores, under
// which names, and which it leaves out, as Windows names files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/text_encoding.h"
#include "machine/geometry_reading.h"
#include "machine/geometry_resolution.h"
#include "machine/machine_paths.h"
#include "tests/export/export_test_support.h"

namespace {

// Each resolved file as the table states it, with Where turning its path into a place relative to
// the machine folder.
struct Resolved {
    std::string entryName;
    GeometryPlace place;
    std::string where; // "machine folder", "beside" or "" (not found)
    bool operator==(const Resolved&) const = default;
    friend void PrintTo(const Resolved& r, std::ostream* os)
    {
        *os << r.entryName << " (" << static_cast<int>(r.place) << ", " << r.where << ")";
    }
};

struct SpellingCase {
    const char* label;
    std::vector<std::string> paths; // the "Path" values in the definition's order
    std::vector<Resolved> files;
    friend void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.label; }
};

class GeometryResolutionTest : public testing::TestWithParam<SpellingCase> {
protected:
    GeometryResolution Resolve(const std::vector<std::string>& paths)
    {
        std::vector<GeometryReference> references;
        for (const std::string& path : paths) {
            // Every path gets the same component, "C", and no third field. The definition's order
            // is kept.
            references.push_back({path, "C", std::nullopt});
        }
        return ResolveGeometry(references, Names());
    }

    // The document is m/Mill.mcfg. The tests treat m/Mill as the machine folder and m itself as
    // beside the document.
    MachineDocumentNames Names() const { return DeriveMachineDocumentNames(folder_.Path("m/Mill.mcfg")); }

    std::string Where(const GeometryFile& file) const
    {
        const std::wstring machineFolder = Names().machineFolder;
        if (file.path.empty()) {
            return "";
        }
        // An empty path means nothing was found. Any path that does not start with the machine
        // folder is counted as beside.
        return file.path.compare(0, machineFolder.size(), machineFolder) == 0 ? "machine folder" : "beside";
    }

    PortableScratchFolder folder_;
};

TEST_P(GeometryResolutionTest, StoresEachFileOnceUnderItsFirstSpelling)
{
    folder_.Write("m/Mill/parts/a.stl", "solid a");
    folder_.Write("m/Mill/J\xC3\xB8rn.stl", "solid j");
    folder_.Write("m/beside.stl", "solid b");
    // A folder named folder.stl exists so that AFolderIsNoFile can show that it is not taken as
    // the file.
    std::filesystem::create_directories(folder_.Root() / "m" / "Mill" / "folder.stl");
    const GeometryResolution resolution = Resolve(GetParam().paths);
    std::vector<Resolved> files;
    for (const GeometryFile& file : resolution.files) {
        files.push_back({file.entryName, file.place, Where(file)});
    }
    EXPECT_EQ(files, GetParam().files);
    EXPECT_EQ(resolution.filesBeyondBound, 0u);
}

constexpr GeometryPlace kFound = GeometryPlace::kFound;
constexpr GeometryPlace kMissing = GeometryPlace::kMissing;
constexpr GeometryPlace kOutside = GeometryPlace::kOutsideMachine;

INSTANTIATE_TEST_SUITE_P(
    Table, GeometryResolutionTest,
    testing::Values(
        SpellingCase{"FourSpellingsOfOneFile",
                     {"parts/a.stl", "parts\\a.stl", ".\\parts\\a.stl", "PARTS\\A.STL"},
                     {{"parts/a.stl", kFound, "machine folder"}}},
        SpellingCase{"FirstSpellingNormalised",
                     {".\\parts\\.\\a.stl", "parts/a.stl"},
                     {{"parts\\a.stl", kFound, "machine folder"}}},
        SpellingCase{"CaseBeyondAscii", {"J\xC3\xB8rn.stl", "j\xC3\x98RN.STL"}, {{"J\xC3\xB8rn.stl", kFound, "machine folder"}}},
        SpellingCase{"BesideTheDocument", {"beside.stl", "BESIDE.stl"}, {{"beside.stl", kFound, "beside"}}},
        SpellingCase{"MissingFilesOnceEach", {"gone.stl", "GONE.STL", "other.stl"},
                     {{"gone.stl", kMissing, ""}, {"other.stl", kMissing, ""}}},
        SpellingCase{"AFolderIsNoFile", {"folder.stl"}, {{"folder.stl", kMissing, ""}}},
        SpellingCase{"TheDefinitionEntryInAnySpelling", {"config.json", "CONFIG.JSON", ".\\Config.Json", ""}, {}},
        SpellingCase{"OutsideOncePerText", {"..\\x.stl", "..\\x.stl", "../x.stl", "NUL"},
                     {{"..\\x.stl", kOutside, ""}, {"../x.stl", kOutside, ""}, {"NUL", kOutside, ""}}},
        SpellingCase{"InTheDefinitionsOrder", {"parts/a.stl", "gone.stl", "PARTS/a.stl", "beside.stl"},
                     {{"parts/a.stl", kFound, "machine folder"},
                      {"gone.stl", kMissing, ""},
                      {"beside.stl", kFound, "beside"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(GeometryResolutionTest, FirstReferenceAndStampAreKept)
{
    folder_.Write("m/Mill/a.stl", "solid a");
    const GeometryResolution resolution =
        ResolveGeometry({{"a.stl", "FIRST", std::nullopt}, {"A.STL", "SECOND", std::nullopt}}, Names());
    ASSERT_EQ(resolution.files.size(), 1u);
    const GeometryFile& file = resolution.files.front();
    EXPECT_EQ(file.reference.path, "a.stl");
    EXPECT_EQ(file.reference.component, "FIRST");
    // The stamp size is 7, the length of "solid a".
    EXPECT_EQ(file.stamp.size, 7u);
    EXPECT_NE(file.stamp.lastWrite, 0u);
}

TEST_F(GeometryResolutionTest, FilesBeyondTheBoundAreCountedNotLookedUp)
{
    std::vector<std::string> paths;
    // Each of kMostGeometryFiles + 5 files appears in two spellings. The 5 past the bound are
    // counted once each, not once per spelling.
    for (std::size_t i = 0; i < kMostGeometryFiles + 5; ++i) {
        paths.push_back("part" + std::to_string(i) + ".stl");
        paths.push_back("PART" + std::to_string(i) + ".STL"); // the same file
    }
    const GeometryResolution resolution = Resolve(paths);
    EXPECT_EQ(resolution.files.size(), kMostGeometryFiles);
    EXPECT_EQ(resolution.filesBeyondBound, 5u);
}

// Past what the check keeps, the export reads the file itself, and still
// refuses one that is not what the check read.
TEST_F(GeometryResolutionTest, BeyondWhatTheCheckKeepsTheExportReadsAndCompares)
{
    folder_.Write("m/Mill/a.stl", "solid a");
    const GeometryFile checkedFile = Resolve({"a.stl"}).files.at(0);
    // A check that keeps no bytes, so the export must read the file itself. BytesKept confirms
    // nothing was retained.
    CheckedGeometry checked(0);
    const GeometryContent content = CheckGeometryContent(checkedFile, &checked);
    EXPECT_TRUE(content.read.Ok());
    // The content is read successfully even though it is not a valid ASCII STL. The finding is
    // reported separately in notAnStl.
    EXPECT_EQ(content.notAnStl, std::optional<std::string>("it begins with \"solid\" but is not a readable ASCII STL "
                                                           "(line 1: the file ends before \"endsolid\")"));
    EXPECT_EQ(checked.BytesKept(), 0u);

    const Result<Bytes> unchanged = ReadGeometryForExport(Resolve({"a.stl"}).files.at(0), &checked);
    ASSERT_TRUE(unchanged) << unchanged.Reason();
    EXPECT_EQ(ToText(*unchanged), "solid a");

    folder_.Write("m/Mill/a.stl", "solid a, changed");
    // Changed before the export looked it up, or between its look-up and its read.
    for (const GeometryFile& file : {Resolve({"a.stl"}).files.at(0), checkedFile}) {
        const Result<Bytes> changed = ReadGeometryForExport(file, &checked);
        EXPECT_NE(changed.Reason().find("changed after the machine was checked"), std::string::npos)
            << changed.Reason();
    }
    // Without a check, the file is simply read.
    const Result<Bytes> unchecked = ReadGeometryForExport(Resolve({"a.stl"}).files.at(0), nullptr);
    ASSERT_TRUE(unchecked) << unchecked.Reason();
    EXPECT_EQ(ToText(*unchecked), "solid a, changed");
}

#ifndef _WIN32
// A file that is there but cannot be opened is not missing. (Under Windows a
// file held open by another program does the same: see the export's Windows tests.)
TEST_F(GeometryResolutionTest, AFileThatCannotBeOpenedIsUnreadableNotMissing)
{
    std::filesystem::create_directories(folder_.Root() / "m" / "Mill");
    // The link points to itself, so the file exists but cannot be opened. The file of the same
    // name beside the document is not used instead.
    std::filesystem::create_symlink("loop.stl", folder_.Root() / "m" / "Mill" / "loop.stl");
    folder_.Write("m/loop.stl", "solid beside, never taken instead");
    const GeometryResolution resolution = Resolve({"loop.stl"});
    ASSERT_EQ(resolution.files.size(), 1u);
    EXPECT_EQ(resolution.files[0].place, GeometryPlace::kUnreadable);
    EXPECT_EQ(resolution.files[0].path, Names().machineFolder + L"loop.stl");
    EXPECT_FALSE(resolution.files[0].why.empty());
}
#endif

} // namespace
