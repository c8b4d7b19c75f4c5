// The host view of one release (this file is built once per release) against
// that release's stand-in runtime.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addin/host/host_view.h"
#include "standin_host_control.h"
#include "tests/host/expected_version_bases.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_driver.h"

namespace {

// Type mask passed to SelectInteractively; the tests below expect it to let through the solid,
// surface and mesh entities of kDrawing but not the line or the two imported ones.
constexpr std::uint32_t kPickMask = 0x110100;

// The drawing every test starts from. The tests rely on its quirks: levels out of number order,
// two levels named "Torla", an inactive level 9, a non-ASCII level name, a line without shape,
// entity 12 already selected, a deleted 14 followed by a live 14 of colour 255, and a 15 with no
// colour.
constexpr char kDrawing[] = R"({
  "units": "inch",
  "colourTable": {"3": "#FF0000", "7": "#0000FF", "12": "#00FF00"},
  "levels": [
    {"number": 5, "name": "Spindle"},
    {"number": 1, "name": "Base"},
    {"number": 2, "name": "Torla"},
    {"number": 9, "name": "Archive", "active": false},
    {"number": 4, "name": "Geh\u00e4use"},
    {"number": 6, "name": "Torla"}
  ],
  "entities": [
    {"number": 10, "type": "solid", "level": 1, "colour": 3,
     "shape": {"box": {"corner": [0, 0, 0], "size": [4, 3, 1]}}},
    {"number": 11, "type": "line", "level": 1, "colour": 7},
    {"number": 12, "type": "surface", "level": 5, "colour": 12, "selected": true,
     "shape": {"cylinder": {"base": [0, 0, 1], "radius": 1, "height": 2}}},
    {"number": 13, "type": "imported solid", "level": 5, "colour": 7,
     "shape": {"sphere": {"centre": [0, 0, 5], "radius": 1}}},
    {"number": 14, "type": "mesh", "level": 4, "deleted": true,
     "shape": {"box": {"corner": [9, 9, 9], "size": [1, 1, 1]}}},
    {"number": 14, "type": "mesh", "level": 4, "colour": 255,
     "shape": {"box": {"corner": [5, 0, 0], "size": [1, 1, 1]}}},
    {"number": 15, "type": "imported mesh", "level": 4,
     "shape": {"sphere": {"centre": [5, 5, 5], "radius": 0.5}}}
  ]
})";

// A metric drawing with no levels, no entities and no colour table.
constexpr char kBlankDrawing[] = R"({"units": "mm", "levels": [], "entities": []})";

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// On failure ASSERT_TRUE returns only from this helper, so the calling test carries on; the error
// text is shown with the failure.
void OpenDrawing(const char* json)
{
    std::string error;
    ASSERT_TRUE(StandinOpenDrawingText(json, error)) << error;
}

class HostAdapter : public testing::Test {
protected:
    // Clears the pick script variable, so selection goes to the dialog unless a test sets it, and
    // reopens kDrawing, so each test starts from the same entities and selection.
    void SetUp() override
    {
        ::SetEnvironmentVariableW(L"STANDIN_HOST_PICKS", nullptr);
        OpenDrawing(kDrawing);
    }

    // One entity as the walk saw it: its handle, its fields read at that moment, and whether the
    // host counted it live.
    struct Visit {
        host::EntityRef entity;
        host::EntityFields fields;
        bool live;
    };

    // Follows host::Entities() from first to last; deleted entities are visited too.
    static std::vector<Visit> Walk()
    {
        std::vector<Visit> visits;
        for (host::EntityRef entity : host::Entities()) {
            visits.push_back({entity, host::ReadEntity(entity), host::IsLiveEntity(entity)});
        }
        return visits;
    }

    // Entity numbers of the entities (live ones only, unless told) that are selected.
    static std::vector<int> Selected(bool liveOnly = true)
    {
        std::vector<int> numbers;
        for (const Visit& visit : Walk()) {
            if (visit.fields.IsSelected() && (visit.live || !liveOnly)) {
                numbers.push_back(visit.fields.entityNumber);
            }
        }
        return numbers;
    }

    // Returns the first entity with that number and liveness; with two entities numbered 14,
    // `live` picks which one. Gives an empty reference and records a failure when none matches.
    static host::EntityRef Entity(int number, bool live = true)
    {
        for (const Visit& visit : Walk()) {
            if (visit.fields.entityNumber == number && visit.live == live) {
                return visit.entity;
            }
        }
        ADD_FAILURE() << "no entity " << number;
        return {};
    }

    // Unselects every entity, deleted ones included, so that Selected(false) comes back empty
    // afterwards.
    static void UnselectAll()
    {
        for (host::EntityRef entity : host::Entities()) {
            host::UnselectEntity(entity);
        }
    }
};

// Looks up this release's version base in the table; each probe must then be answered either with
// its own version or with the base, as the probe says.
TEST_F(HostAdapter, AnswersVersionsWithinThisReleasesWindowOnly)
{
    const auto expected = std::find_if(std::begin(kExpectedVersionBases), std::end(kExpectedVersionBases),
                                       [](const ExpectedVersionBase& e) { return e.release == RIGSMITH_HOST_RELEASE; });
    ASSERT_NE(expected, std::end(kExpectedVersionBases));
    const int base = expected->base;
    EXPECT_EQ(host::Release(), RIGSMITH_HOST_RELEASE);
    EXPECT_EQ(host::VersionBase(), base);
    for (const VersionProbe& probe : kVersionProbes) {
        const int version = ProbeVersion(probe, base);
        EXPECT_EQ(host::AnswerVersion(version), probe.answeredAsGiven ? version : base) << probe.name;
    }
}

TEST_F(HostAdapter, UnitsFollowTheDrawing)
{
    EXPECT_FALSE(host::IsMetric());
    OpenDrawing(kBlankDrawing);
    EXPECT_TRUE(host::IsMetric());
}

TEST_F(HostAdapter, ActiveLevelsComeInTheHostsOrder)
{
    // The order is that of the drawing's level list, not of the level numbers; the inactive level
    // 9 is left out.
    EXPECT_EQ(host::ActiveLevelNumbers(), (std::vector<int>{5, 1, 2, 4, 6}));
    OpenDrawing(kBlankDrawing);
    EXPECT_TRUE(host::ActiveLevelNumbers().empty());
    OpenDrawing(R"({"units": "mm", "levels": [{"number": 3, "name": "Off", "active": false}], "entities": []})");
    EXPECT_TRUE(host::ActiveLevelNumbers().empty());
}

TEST_F(HostAdapter, LevelsAreFoundByTheirExactName)
{
    // Matching is exact and case-sensitive, with no prefix match; an inactive level is still found
    // by its name.
    EXPECT_EQ(host::LevelNumbersByName(L"Torla"), (std::vector<int>{2, 6}));
    EXPECT_TRUE(host::LevelNumbersByName(L"TORLAPELORA").empty());
    EXPECT_TRUE(host::LevelNumbersByName(L"torla").empty());
    EXPECT_EQ(host::LevelNumbersByName(L"Archive"), (std::vector<int>{9}));
}

TEST_F(HostAdapter, LevelNamesComeAsWideText)
{
    EXPECT_EQ(host::LevelName(4), L"Geh\u00e4use");
    EXPECT_EQ(host::LevelName(5), L"Spindle");
    // An unknown level number gives an empty name.
    EXPECT_EQ(host::LevelName(77), L"");
}

TEST_F(HostAdapter, WalkVisitsEveryEntityOnceInTheHostsOrder)
{
    const std::vector<Visit> visits = Walk();
    std::vector<int> numbers;
    std::vector<bool> live;
    for (const Visit& visit : visits) {
        numbers.push_back(visit.fields.entityNumber);
        live.push_back(visit.live);
    }
    // Both 14s are visited; only the second one is live.
    EXPECT_EQ(numbers, (std::vector<int>{10, 11, 12, 13, 14, 14, 15}));
    EXPECT_EQ(live, (std::vector<bool>{true, true, true, true, false, true, true}));

    const host::EntityFields surface = visits[2].fields;
    EXPECT_EQ(surface.typeCode, 0x100u);
    EXPECT_EQ(surface.selectionFlags, host::kSelectedFlag);
    EXPECT_EQ(surface.colourIndex, 12);
    EXPECT_EQ(surface.level, 5);
    // visits[5] is the live 14 and visits[6] is entity 15, after which the walk ends.
    EXPECT_EQ(visits[5].fields.colourIndex, 255);
    EXPECT_EQ(visits[6].fields.typeCode, 0x200000u);
    EXPECT_FALSE(host::NextEntity(visits.back().entity));
}

TEST_F(HostAdapter, ReopeningReplacesTheWalk)
{
    OpenDrawing(kBlankDrawing);
    EXPECT_FALSE(host::FirstEntity());
    OpenDrawing(R"({"units": "mm", "levels": [], "entities": [{"number": 77, "type": "point", "level": 0}]})");
    ASSERT_TRUE(host::FirstEntity());
    EXPECT_EQ(host::ReadEntity(host::FirstEntity()).entityNumber, 77);
}

TEST_F(HostAdapter, HandleTheHostNeverGaveIsNotLive)
{
    // A handle value that no drawing handed out is not live.
    EXPECT_FALSE(host::IsLiveEntity(host::EntityRef(12345)));
}

TEST_F(HostAdapter, SelectionChangesTheFlagButNotTheWalk)
{
    host::SelectEntity(Entity(10));
    EXPECT_TRUE(host::ReadEntity(Entity(10)).IsSelected());
    // 12 comes from the drawing, 10 from the call just made.
    EXPECT_EQ(Selected(), (std::vector<int>{10, 12}));
    EXPECT_EQ(Walk().size(), 7u);
    UnselectAll();
    // Selected(false) also looks at the deleted 14, so UnselectAll must reach deleted entities
    // too.
    EXPECT_TRUE(Selected(false).empty());
}

TEST_F(HostAdapter, ScriptedSelectionPicksWhatTheMaskAllowsAndKeepsEarlierSelection)
{
    const ScratchFolder folder;
    // One line per call: the first picks several numbers, then come an empty line, a cancel, and
    // the line entity 11 twice.
    const std::wstring script = folder.WriteFile(L"picks.txt", "10 13 14 15 99\n\ncancel\n11\n11\n");
    ::SetEnvironmentVariableW(L"STANDIN_HOST_PICKS", script.c_str());

    // 12 was selected before; 13 and 15 are of types outside the mask, the
    // deleted 14 is not live, and there is no entity 99.
    host::SelectInteractively(kPickMask);
    // The 14 here is the live twin; the deleted one was skipped as not live, so 14 appears only
    // once.
    const std::vector<int> firstPick = {10, 12, 14};
    EXPECT_EQ(Selected(false), firstPick);
    host::SelectInteractively(kPickMask);  // an empty line
    host::SelectInteractively(kPickMask);  // cancelled
    host::SelectInteractively(kPickMask);  // a line entity, outside the mask
    EXPECT_EQ(Selected(false), firstPick);
    host::SelectInteractively(0x2);  // the line entity under a mask that allows lines
    EXPECT_EQ(Selected(false), (std::vector<int>{10, 11, 12, 14}));
    host::SelectInteractively(0x2);  // past the last line: cancelled
    EXPECT_EQ(Selected(false), (std::vector<int>{10, 11, 12, 14}));
}

TEST_F(HostAdapter, AnotherScriptIsFollowedFromItsFirstLine)
{
    const ScratchFolder folder;
    ::SetEnvironmentVariableW(L"STANDIN_HOST_PICKS", folder.WriteFile(L"first.txt", "10\n14\n").c_str());
    host::SelectInteractively(kPickMask);
    ::SetEnvironmentVariableW(L"STANDIN_HOST_PICKS", folder.WriteFile(L"second.txt", "11\n").c_str());
    // The second script is read from its first line rather than from where the first stopped: this
    // call reads 11, and the first script's line "14" is never used.
    host::SelectInteractively(0x2);
    EXPECT_EQ(Selected(), (std::vector<int>{10, 11, 12}));
}

// The rows the dialog listed, and whether the dialog was found.
struct DialogVisit {
    std::vector<std::wstring> rows;
    bool found = false;
};

// Runs the interactive selection with nothing selected before, while a
// "user" picks the rows (or cancels) in the dialog it shows.
DialogVisit SelectInDialog(std::vector<int> rows, bool cancel)
{
    for (host::EntityRef entity : host::Entities()) {
        host::UnselectEntity(entity);
    }
    DialogVisit visit;
    {
        // The user: looks at the rows, picks some of them and presses OK (or Cancel).
        WhenWindowAppears user(L"Select entities", [&](HWND dialog) {
            // Reads every row's text before selecting, so the test can check what was offered;
            // rows are then picked by their index in the list, not by entity number.
            const HWND list = ::FindWindowExW(dialog, nullptr, L"ListBox", nullptr);
            const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
            for (LRESULT row = 0; row < count; ++row) {
                wchar_t text[256] = {};
                ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
                visit.rows.emplace_back(text);
            }
            for (int row : rows) {
                ::SendMessageW(list, LB_SETSEL, TRUE, row);
            }
            PressButton(dialog, cancel ? IDCANCEL : IDOK);
        });
        host::SelectInteractively(kPickMask);
        visit.found = user.Done();
    }
    return visit;
}

TEST_F(HostAdapter, WithoutScriptTheUserPicksInADialog)
{
    // Rows 0 and 2 are entities 10 and 14, going by the row order checked below.
    const DialogVisit visit = SelectInDialog({0, 2}, false);
    ASSERT_TRUE(visit.found);
    ASSERT_EQ(visit.rows.size(), 3u);  // the live entities the mask allows
    EXPECT_EQ(visit.rows[0], L"Entity 10: solid, level 1, colour 3");
    EXPECT_EQ(visit.rows[1], L"Entity 12: surface, level 5, colour 12");
    EXPECT_EQ(visit.rows[2], L"Entity 14: mesh, level 4, colour 255");
    EXPECT_EQ(Selected(false), (std::vector<int>{10, 14}));
}

TEST_F(HostAdapter, CancellingTheDialogPicksNothing)
{
    // Cancelling after choosing rows leaves nothing selected, not the chosen rows.
    ASSERT_TRUE(SelectInDialog({0, 1}, true).found);
    EXPECT_TRUE(Selected(false).empty());
}

TEST_F(HostAdapter, ColoursComeFromTheTableRedInTheLowByte)
{
    // The table's "#RRGGBB" comes back with red in the low byte: index 3, "#FF0000", gives
    // 0x0000FF, and index 7, "#0000FF", gives 0xFF0000.
    EXPECT_EQ(host::ColourOfIndex(12), 0x00FF00u);
    EXPECT_EQ(host::ColourOfIndex(3), 0x0000FFu);
    EXPECT_EQ(host::ColourOfIndex(7), 0xFF0000u);
    EXPECT_EQ(host::ColourOfIndex(200), 0u);  // not in the table: black
    OpenDrawing(kBlankDrawing);
    // With no colour table at all there is no answer, unlike an index missing from a table, which
    // gives black.
    EXPECT_EQ(host::ColourOfIndex(12), std::nullopt);
}

// Adds a scratch folder and helpers that write the selection as an STL file and check its binary
// layout.
class HostAdapterStl : public HostAdapter {
protected:
    // Selects exactly the entities (live and deleted ones of the numbers),
    // writes them and returns the file's bytes.
    std::string WriteSelection(const std::vector<int>& numbers, double tolerance)
    {
        // Selecting by number picks both 14s, so the deleted one must still be kept out of the
        // file by the writer.
        UnselectAll();
        for (host::EntityRef entity : host::Entities()) {
            const int number = host::ReadEntity(entity).entityNumber;
            if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
                host::SelectEntity(entity);
            }
        }
        // The file is first filled with 10000 bytes, so a writer that appended or left the old
        // tail would fail FacetCount's size check.
        const std::wstring path = folder_.WriteFile(L"out.stl", std::string(10000, 'x'));  // replaced, not appended to
        {
            host::StlFile file;
            EXPECT_TRUE(file.Open(path));
            file.WriteSelected(tolerance);
        }
        return ReadBytes(path);
    }

    // Reads the little-endian facet count at bytes 80 to 83 of a binary STL, checks that the size
    // is the 84-byte header plus 50 bytes per facet, and that the file does not begin like ASCII
    // STL.
    static std::uint32_t FacetCount(const std::string& bytes)
    {
        EXPECT_GE(bytes.size(), 84u);
        std::uint32_t count = 0;
        // i runs from 3 down to 0, so the byte at 83 ends up highest: bytes 01 00 00 00 give 1.
        for (int i = 3; i >= 0; --i) {
            count = (count << 8) | static_cast<unsigned char>(bytes[80 + i]);
        }
        EXPECT_EQ(bytes.size(), 84u + 50u * count);
        EXPECT_NE(bytes.substr(0, 5), "solid");
        return count;
    }

    ScratchFolder folder_;
};

TEST_F(HostAdapterStl, WritesOnlySelectedLiveEntitiesOfGeometryTypes)
{
    EXPECT_EQ(FacetCount(WriteSelection({}, 0.1)), 0u);
    // The box comes out as 12 facets, two triangles per face.
    EXPECT_EQ(FacetCount(WriteSelection({10}, 0.1)), 12u);
    EXPECT_EQ(FacetCount(WriteSelection({10, 11}, 0.1)), 12u);  // a line is not written
    const std::uint32_t withSphere = FacetCount(WriteSelection({10, 13}, 0.1));
    EXPECT_GT(withSphere, 12u);
    // The deleted 14 is not written, its live twin (a 12-facet box) is; so is the imported mesh.
    EXPECT_EQ(FacetCount(WriteSelection({10, 13, 14}, 0.1)), withSphere + 12);
    EXPECT_GT(FacetCount(WriteSelection({10, 13, 14, 15}, 0.1)), withSphere + 12);
    EXPECT_EQ(Selected(false), (std::vector<int>{10, 13, 14, 14, 15}));  // the writer leaves the selection alone
}

TEST_F(HostAdapterStl, SmallerToleranceGivesMoreFacets)
{
    std::uint32_t previous = 0;
    // Each tolerance is tighter than the one before, and the facet count must rise strictly every
    // time, so the cylinder and sphere are split more finely.
    for (double tolerance : {0.5, 0.1, 0.01, 0.001}) {
        const std::uint32_t count = FacetCount(WriteSelection({12, 13}, tolerance));
        EXPECT_GT(count, previous) << tolerance;
        previous = count;
    }
}

TEST_F(HostAdapterStl, FileInAMissingFolderCannotBeOpened)
{
    host::StlFile file;
    EXPECT_FALSE(file.Open(folder_ / L"missing\\out.stl"));
    file.WriteSelected(0.1);  // nothing to write into: no effect
    // The failed open must not create the folder.
    EXPECT_FALSE(std::filesystem::exists(folder_ / L"missing"));
}

TEST_F(HostAdapterStl, FileStaysReadableWhileOpenAndIsClosedWithTheObject)
{
    const std::wstring path = folder_ / L"open.stl";
    {
        host::StlFile file;
        ASSERT_TRUE(file.Open(path));
        // Another reader can open the file while the object holds it.
        const HANDLE reader = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE);
        ::CloseHandle(reader);
        file.WriteSelected(0.1);
    }
    // Renaming and then removing the file after the scope work only if the object closed its
    // handle.
    std::filesystem::rename(path, folder_ / L"moved.stl");
    EXPECT_TRUE(std::filesystem::remove(folder_ / L"moved.stl"));
}

} // namespace
