// The add-in's geometry work in the host drawing, against the stand-in host.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "addin/host/host_view.h"
#include "addin/host_geometry.h"
#include "common/path_probe.h"
#include "tests/addin/standin_drawing.h"
#include "tests/support/scratch_folder.h"

namespace {

// Host colours hold red in the low byte: "#00FF00" is 0x00FF00, "#0000FF" 0xFF0000.
constexpr char kDrawing[] = R"({
  "units": "mm",
  "colourTable": {"3": "#FF0000", "7": "#0000FF", "12": "#00FF00", "9": "#FF8000"},
  "levels": [
    {"number": 1, "name": "Base"},
    {"number": 2, "name": "Torla"},
    {"number": 5, "name": "Spindle"},
    {"number": 3, "name": "Sketch"},
    {"number": 4, "name": "TORLAPELORA"},
    {"number": 6, "name": "Archive", "active": false},
    {"number": 7, "name": "torla"},
    {"number": 8, "name": "Base"}
  ],
  "entities": [
    {"number": 1, "type": "solid", "level": 1, "colour": 3,
     "shape": {"box": {"corner": [0, 0, 0], "size": [40, 30, 4]}}},
    {"number": 2, "type": "solid", "level": 1, "colour": 12, "selected": true,
     "shape": {"cylinder": {"base": [20, 15, 4], "radius": 6, "height": 12}}},
    {"number": 3, "type": "surface", "level": 1, "colour": 7,
     "shape": {"sphere": {"centre": [5, 5, 8], "radius": 2.5}}},
    {"number": 4, "type": "line", "level": 3, "colour": 9},
    {"number": 5, "type": "arc", "level": 3, "colour": 9, "selected": true},
    {"number": 6, "type": "imported solid", "level": 5, "colour": 9,
     "shape": {"cylinder": {"base": [20, 15, 16], "radius": 3, "height": 20}}},
    {"number": 7, "type": "imported mesh", "level": 5, "colour": 3,
     "shape": {"sphere": {"centre": [20, 15, 38], "radius": 2}}},
    {"number": 8, "type": "mesh", "level": 2, "colour": 3,
     "shape": {"box": {"corner": [17, 12, 36], "size": [6, 6, 1]}}},
    {"number": 9, "type": "solid", "level": 1, "colour": 255, "deleted": true,
     "shape": {"box": {"corner": [0, 0, 4], "size": [2, 2, 2]}}},
    {"number": 10, "type": "solid", "level": 8, "colour": 7,
     "shape": {"box": {"corner": [60, 0, 0], "size": [5, 5, 5]}}},
    {"number": 10, "type": "surface", "level": 8, "colour": 3,
     "shape": {"box": {"corner": [70, 0, 0], "size": [5, 5, 5]}}}
  ]
})";

// Walks every host entity and collects the numbers of those the host reports as selected, in the
// order the host lists them. The tests use it to check that a write leaves no selection behind.
std::vector<int> SelectedEntities()
{
    std::vector<int> numbers;
    for (const host::EntityRef entity : host::Entities()) {
        const host::EntityFields fields = host::ReadEntity(entity);
        if (fields.IsSelected()) {
            numbers.push_back(fields.entityNumber);
        }
    }
    return numbers;
}

// Each test starts from kDrawing, opened in the host by SetUp, and a fresh scratch folder. A test
// that needs another drawing opens one over it.
class HostGeometryTest : public testing::Test {
protected:
    void SetUp() override { OpenStandinDrawing(kDrawing); }

    // Writes the selection of these entity numbers; the facet count of the file (-1: no file).
    std::int64_t SelectionFacets(const std::vector<std::int32_t>& numbers, const std::wstring& name)
    {
        // The colour is thrown away here. Tests that check it call WriteSelectionStl themselves.
        std::uint32_t colour = 0;
        const std::wstring path = folder_ / name;
        EXPECT_EQ(WriteSelectionStl(numbers, path, 0.1, colour), StlWriteResult::Written);
        return StlFacetCount(path);
    }

    // SelectInHost reads its picks from the file that picks_ names, so rewriting that file is
    // enough to set the next picks.
    void UsePicks(const std::string& lines) { folder_.WriteFile(L"picks.txt", lines); }

    ScratchFolder folder_;
    // Declared after folder_ because members are built in declaration order and this one builds
    // its value from folder_. The variable stays set for the fixture's whole life.
    ScopedEnvironmentVariable picks_{L"STANDIN_HOST_PICKS", folder_ / L"picks.txt"};
};

// The expected rows are sorted by level number although kDrawing lists 5 before 3. Level 6 is left
// out for being inactive. Level 7 "torla" stays because its case differs from the excluded name.
TEST_F(HostGeometryTest, OffersActiveLevelsButTheSimulatorsOwn)
{
    // "Torla" and "TORLAPELORA" match exactly; two levels may share a name.
    EXPECT_EQ(ListLevels(), (LevelList{{1, L"Base"}, {3, L"Sketch"}, {5, L"Spindle"}, {7, L"torla"}, {8, L"Base"}}));

    // This drawing lists levels 5, 2 and 1, yet the rows still come back as 1 then 5.
    OpenStandinDrawing(R"({"units": "mm", "levels": [
        {"number": 5, "name": "Spindle"}, {"number": 2, "name": "Torla"}, {"number": 1, "name": "Base"}],
        "entities": []})");
    EXPECT_EQ(ListLevels(), (LevelList{{1, L"Base"}, {5, L"Spindle"}}));

    // With only an excluded level and an inactive one, the list is empty rather than an error.
    OpenStandinDrawing(R"({"units": "mm", "levels": [{"number": 2, "name": "Torla"},
        {"number": 3, "name": "Off", "active": false}], "entities": []})");
    EXPECT_TRUE(ListLevels().empty());
}

TEST_F(HostGeometryTest, LevelFileHasTheColourOfTheHighestColourIndexAndLeavesNothingSelected)
{
    // Level 1: colour indexes 3, 12 and 7 (and a deleted entity of 255).
    std::uint32_t colour = 0xDEADBEEF;
    const std::wstring path = folder_ / L"Base.stl";
    EXPECT_EQ(WriteLevelStl(1, path, 0.1, colour), StlWriteResult::Written);
    // Index 12 is the highest live index on level 1, so its table entry #00FF00 gives 0x00FF00.
    // The deleted entity's 255 would outrank it but does not count.
    EXPECT_EQ(colour, 0x00FF00u);
    // Writing entities 1, 2 and 3 as a selection must give as many facets as the level file.
    EXPECT_EQ(StlFacetCount(path), SelectionFacets({1, 2, 3}, L"same.stl"));
    EXPECT_TRUE(SelectedEntities().empty()) << "what the user had selected is cleared as well";
}

TEST_F(HostGeometryTest, LevelFileHoldsImportedSolidsAndMeshes)
{
    std::uint32_t colour = 0;
    const std::wstring path = folder_ / L"Spindle.stl";
    ASSERT_EQ(WriteLevelStl(5, path, 0.1, colour), StlWriteResult::Written);
    EXPECT_EQ(colour, 0x0080FFu);  // index 9 beats 3
    const std::int64_t solid = SelectionFacets({6}, L"solid.stl");
    const std::int64_t mesh = SelectionFacets({7}, L"mesh.stl");
    EXPECT_GT(solid, 0);
    EXPECT_GT(mesh, 0);
    // Both parts are checked positive first, so an empty level file cannot pass as 0 + 0.
    EXPECT_EQ(StlFacetCount(path), solid + mesh);
}

TEST_F(HostGeometryTest, NothingToWriteLeavesNoFileAndAnExistingOneAsItWas)
{
    struct Case {
        const char* name;
        std::int32_t level;  // 0: write the selection below instead
        std::vector<std::int32_t> selection;
    };
    const Case cases[] = {
        {"level of lines and arcs", 3, {}},
        {"level without entities", 7, {}},
        {"no entity numbers", 0, {}},
        {"deleted entity", 0, {9}},
        {"numbers of no entity", 0, {99, 100}},
        {"entities of other types", 0, {4, 5}},
    };
    for (const Case& c : cases) {
        std::uint32_t colour = 0;
        const std::wstring missing = folder_ / L"missing.stl";
        // The kept file is rewritten for each case, so every case starts from the same 7 bytes.
        const std::wstring kept = folder_.WriteFile(L"kept.stl", "earlier");
        // Each case is tried on a path that does not exist and on one holding the 7-byte text
        // "earlier". Neither call may create or change a file.
        for (const std::wstring& path : {missing, kept}) {
            const StlWriteResult result =
                c.level != 0 ? WriteLevelStl(c.level, path, 0.1, colour) : WriteSelectionStl(c.selection, path, 0.1, colour);
            EXPECT_EQ(result, StlWriteResult::NothingToWrite) << c.name;
        }
        EXPECT_FALSE(PathExists(missing)) << c.name;
        // The text "earlier" is not read as STL and gives -1. Together with the size check below,
        // this shows the content was left as it was.
        EXPECT_EQ(StlFacetCount(kept), -1) << c.name << ": the earlier file was changed";
        // 7 is the length of "earlier".
        EXPECT_EQ(std::filesystem::file_size(kept), 7u) << c.name;
    }
}

TEST_F(HostGeometryTest, SelectionFileHoldsOnlyTheRememberedEntities)
{
    const std::int64_t boxAlone = SelectionFacets({1}, L"box.stl");
    // The 40 x 30 x 4 box gives 12 facets: two triangles for each of its six faces.
    EXPECT_EQ(boxAlone, 12);
    // The user selects more in the host before the file is written: it is not part of it.
    for (const host::EntityRef entity : host::Entities()) {
        host::SelectEntity(entity);
    }
    std::uint32_t colour = 0;
    const std::wstring path = folder_ / L"Clamp.stl";
    ASSERT_EQ(WriteSelectionStl({1}, path, 0.1, colour), StlWriteResult::Written);
    EXPECT_EQ(StlFacetCount(path), boxAlone);
    // Entity 1 has colour index 3, whose #FF0000 is stored red-low as 0x0000FF.
    EXPECT_EQ(colour, 0x0000FFu);
    // Every entity selected above is cleared, not only the one written.
    EXPECT_TRUE(SelectedEntities().empty());
}

TEST_F(HostGeometryTest, SelectionFindsEveryLiveEntityOfANumber)
{
    std::uint32_t colour = 0;
    const std::wstring path = folder_ / L"twins.stl";
    // Entity 9 is deleted, so only the two live entities numbered 10 are written: a solid and a
    // surface, each a 5 mm box of 12 facets.
    ASSERT_EQ(WriteSelectionStl({10, 9}, path, 0.1, colour), StlWriteResult::Written);
    EXPECT_EQ(StlFacetCount(path), 24);  // both boxes numbered 10, not the deleted 9
    EXPECT_EQ(colour, 0xFF0000u);        // index 7 beats 3
}

TEST_F(HostGeometryTest, FileThatCannotBeOpenedLeavesNothingSelected)
{
    std::uint32_t colour = 0;
    // The subfolder "missing" does not exist, so the file cannot be opened.
    const std::wstring path = folder_ / L"missing\\Base.stl";
    EXPECT_EQ(WriteLevelStl(1, path, 0.1, colour), StlWriteResult::CannotWrite);
    // Entities 2 and 5 start selected in kDrawing, and a failed level write still clears them.
    EXPECT_TRUE(SelectedEntities().empty());
    // Selecting one entity gives the failing selection write something to clear.
    host::SelectEntity(host::FirstEntity());
    EXPECT_EQ(WriteSelectionStl({1, 2}, path, 0.1, colour), StlWriteResult::CannotWrite);
    EXPECT_TRUE(SelectedEntities().empty());
    EXPECT_FALSE(PathExists(folder_ / L"missing"));
}

TEST_F(HostGeometryTest, WithoutAColourTableTheColourIsBlack)
{
    OpenStandinDrawing(R"({"units": "inch", "levels": [{"number": 1, "name": "Base"}], "entities": [
        {"number": 1, "type": "solid", "level": 1, "colour": 12, "shape": {"box": {"corner": [0, 0, 0], "size": [1, 1, 1]}}}]})");
    // Starting from 0xDEADBEEF shows that each write sets the colour, even when there is no table
    // to look index 12 up in.
    std::uint32_t colour = 0xDEADBEEF;
    EXPECT_EQ(WriteLevelStl(1, folder_ / L"Base.stl", 0.1, colour), StlWriteResult::Written);
    EXPECT_EQ(colour, 0u);
    colour = 0xDEADBEEF;
    EXPECT_EQ(WriteSelectionStl({1}, folder_ / L"Sel.stl", 0.1, colour), StlWriteResult::Written);
    EXPECT_EQ(colour, 0u);
}

TEST_F(HostGeometryTest, InteractiveSelectionReplacesWhatWasSelectedBefore)
{
    // 2 and 5 are selected before; the user picks 7 (outside the mask), 3 and 1.
    UsePicks("7 3 1\n\ncancel\n");
    // Entity 7 is dropped, and the numbers come back ascending, not in the order they were picked.
    EXPECT_EQ(SelectInHost(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(SelectedEntities().empty());
    // Each SelectInHost call takes the next script line. The empty line picks nothing, yet the
    // entity selected here is still cleared; the "cancel" line also gives an empty list.
    host::SelectEntity(host::FirstEntity());
    EXPECT_TRUE(SelectInHost().empty()) << "picking nothing";
    EXPECT_TRUE(SelectedEntities().empty());
    EXPECT_TRUE(SelectInHost().empty()) << "cancelled";
}

} // namespace
