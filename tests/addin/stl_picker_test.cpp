// The STL picker as the user meets it: shown by a request from the channel's
// thread, driven through window messages on the host's user-interface thread.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/path_probe.h"
#include "resources/addin_resource.h"
#include "tests/addin/picker_fixture.h"
#include "tests/addin/standin_drawing.h"
#include "tests/support/wait_until.h"
#include "tests/support/window_driver.h"

namespace {

// Offered rows: 1 Base, 3 Sketch (lines only), 4 Spindle, 6 Fixture. Colours
// by the highest colour index: Base 12 (green), Spindle 9 (orange), Fixture 7
// (blue); entity 1 is red, entity 2 green, entity 8 blue.
constexpr char kDrawing[] = R"({
  "units": "mm",
  "colourTable": {"3": "#FF0000", "7": "#0000FF", "9": "#FF8000", "12": "#00FF00"},
  "levels": [
    {"number": 1, "name": "Base"},
    {"number": 2, "name": "Torla"},
    {"number": 3, "name": "Sketch"},
    {"number": 4, "name": "Spindle"},
    {"number": 5, "name": "TORLAPELORA"},
    {"number": 6, "name": "Fixture"}
  ],
  "entities": [
    {"number": 1, "type": "solid", "level": 1, "colour": 3,
     "shape": {"box": {"corner": [0, 0, 0], "size": [40, 30, 4]}}},
    {"number": 2, "type": "solid", "level": 1, "colour": 12,
     "shape": {"cylinder": {"base": [20, 15, 4], "radius": 6, "height": 12}}},
    {"number": 3, "type": "line", "level": 3, "colour": 9},
    {"number": 4, "type": "imported solid", "level": 4, "colour": 9,
     "shape": {"cylinder": {"base": [20, 15, 16], "radius": 3, "height": 20}}},
    {"number": 5, "type": "imported mesh", "level": 4, "colour": 3,
     "shape": {"sphere": {"centre": [20, 15, 38], "radius": 2}}},
    {"number": 6, "type": "solid", "level": 2, "colour": 3,
     "shape": {"box": {"corner": [0, 0, -2], "size": [40, 30, 2]}}},
    {"number": 7, "type": "solid", "level": 5, "colour": 3,
     "shape": {"box": {"corner": [0, 0, -4], "size": [40, 30, 2]}}},
    {"number": 8, "type": "mesh", "level": 6, "colour": 7,
     "shape": {"box": {"corner": [50, 0, 0], "size": [10, 10, 10]}}}
  ]
})";

// Zero-based positions in the level list, not level numbers: kSpindleRow 2 is level 4, because
// levels 2 and 5 are not offered.
constexpr int kBaseRow = 0;
constexpr int kSketchRow = 1;
constexpr int kSpindleRow = 2;
constexpr int kFixtureRow = 3;

// Message-box texts. Press returns the text of the box it met, so tests compare its result with
// these exact strings.
const std::wstring kNothingChosen = L"Failed to select/export any STL file. Close STL picker?";
const std::wstring kNameMissing = L"Please enter a name for the selected geometry";
const std::wstring kBadTolerance = L"Please enter a triangulation tolerance greater than 0";

class StlPickerTest : public PickerTest {
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        UseDrawing(kDrawing);
        // 84 zero bytes is the smallest well-formed binary STL: an 80-byte header and a facet
        // count of zero, so StlFacetCount gives 0 for it.
        existing_ = scratch_.WriteFile(L"Parts\\bar.stl", std::string(84, '\0'));
    }

    // Lists the output folder without recursing. An empty result is how tests show that a refused
    // or cancelled OK wrote nothing.
    std::vector<std::wstring> OutputFiles() const
    {
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(output_)) {
            names.push_back(entry.path().filename().wstring());
        }
        return names;
    }

    std::wstring existing_;
};

TEST_F(StlPickerTest, ListsTheOfferedLevelsUntickedWithTheirNumbers)
{
    BeginRequest();
    const HWND list = Item(IDC_LEVEL_LIST);
    // Six levels give four rows. Levels 2 and 5 are left out, while level 3 is offered even though
    // it holds only a line.
    ASSERT_EQ(RowCount(), 4);
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"1", L"Base"}, {L"3", L"Sketch"}, {L"4", L"Spindle"}, {L"6", L"Fixture"}};
    for (int row = 0; row < 4; ++row) {
        wchar_t number[32] = {};
        wchar_t name[64] = {};
        // Column 1 carries the level number and column 2 its name.
        ListView_GetItemText(list, row, 1, number, 32);
        ListView_GetItemText(list, row, 2, name, 64);
        EXPECT_EQ(std::make_pair(std::wstring(number), std::wstring(name)), expected[static_cast<size_t>(row)]);
        EXPECT_FALSE(ListView_GetCheckState(list, row));
    }
    EXPECT_TRUE(Enabled(IDC_LEVEL_LIST));
    EXPECT_FALSE(Enabled(IDC_TOLERANCE));
    EXPECT_FALSE(Enabled(IDC_SELECTION_NAME));
    // The default tolerance shows with four decimals even while the field is disabled.
    EXPECT_EQ(Text(IDC_TOLERANCE), L"0.1000");

    // Ticking a row enables the tolerance, unticking the last one disables it again.
    Tick(kSpindleRow);
    EXPECT_TRUE(Enabled(IDC_TOLERANCE));
    // Ticking Base and then unticking Spindle keeps the tolerance enabled, because one row is
    // still ticked.
    Tick(kBaseRow);
    Tick(kSpindleRow, false);
    EXPECT_TRUE(Enabled(IDC_TOLERANCE));
    Tick(kBaseRow, false);
    EXPECT_FALSE(Enabled(IDC_TOLERANCE));
}

// name is printed by PrintTo and used as the test-name suffix. drawing is JSON handed to
// UseDrawing.
struct NoLevelsCase {
    const char* name;
    const char* drawing;
    friend void PrintTo(const NoLevelsCase& c, std::ostream* os) { *os << c.name; }
};

class NoLevelsTest : public PickerTest, public testing::WithParamInterface<NoLevelsCase> {};

TEST_P(NoLevelsTest, ListStaysEmptyAndDisabledAndTheToleranceWaitsForASelection)
{
    UseDrawing(GetParam().drawing);
    // One scripted line per press of Select, here picking entity 1.
    UsePicks("1\n");
    BeginRequest();
    EXPECT_EQ(RowCount(), 0);
    EXPECT_FALSE(Enabled(IDC_LEVEL_LIST));
    EXPECT_FALSE(Enabled(IDC_TOLERANCE));
    EXPECT_FALSE(Enabled(IDC_SELECTION_NAME));

    // nullopt means no message box appeared while the host selection ran.
    EXPECT_EQ(Press(IDC_SELECT), std::nullopt);
    EXPECT_TRUE(::IsWindowVisible(Item(IDOK))) << "the picker is shown again after the selection";
    EXPECT_EQ(Text(IDC_SELECTION_COUNT), L"1 entities selected");
    EXPECT_TRUE(Enabled(IDC_TOLERANCE));
    EXPECT_TRUE(Enabled(IDC_SELECTION_NAME));
    // The list stays disabled despite the selection, because it has no rows.
    EXPECT_FALSE(Enabled(IDC_LEVEL_LIST));
}

// One drawing has no levels although its entity names level 1. The other has only the two levels
// the picker leaves out.
INSTANTIATE_TEST_SUITE_P(
    Drawings, NoLevelsTest,
    testing::Values(
        NoLevelsCase{"NoLevelAtAll", R"({"units": "mm", "levels": [], "entities": [
            {"number": 1, "type": "solid", "level": 1, "shape": {"box": {"corner": [0, 0, 0], "size": [1, 1, 1]}}}]})"},
        NoLevelsCase{"OnlyTheSimulatorsLevels", R"({"units": "mm",
            "levels": [{"number": 1, "name": "Torla"}, {"number": 2, "name": "TORLAPELORA"}], "entities": [
            {"number": 1, "type": "solid", "level": 1, "shape": {"box": {"corner": [0, 0, 0], "size": [1, 1, 1]}}}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StlPickerTest, OkWithNothingChosenAsksAndNoKeepsEverything)
{
    BeginRequest();
    // A browse path to a file that does not exist counts as no choice.
    SetText(IDC_STL_BROWSE, scratch_ / L"Parts\\missing.stl");
    SetText(IDC_TOLERANCE, L"0.25");
    // The second argument answers the message box. No keeps the picker open with the entered texts
    // unchanged.
    EXPECT_EQ(Press(IDOK, IDNO), kNothingChosen);
    ASSERT_TRUE(StillOpen());
    EXPECT_EQ(Text(IDC_STL_BROWSE), scratch_ / L"Parts\\missing.stl");
    EXPECT_EQ(Text(IDC_TOLERANCE), L"0.25");

    EXPECT_EQ(Press(IDOK, IDYES), kNothingChosen);
    // Yes ends the request with an empty answer, which is distinct from no answer.
    EXPECT_EQ(Answer(), std::wstring());
    EXPECT_TRUE(PumpUntil([this] { return !::IsWindowVisible(picker_->Handle()); })) << "hidden after the request";
}

struct AnswerCase {
    const char* name;
    std::string picks;          // the host selection, when the select button is pressed
    std::wstring selectionName;
    // Row indices to tick, such as kBaseRow.
    std::vector<int> ticked;
    // When true, the browse field is set to existing_.
    bool browseExisting;
    std::wstring tolerance;  // empty: as it is
    // Entries: "<out>" stands for the output folder, "<file>" for the browsed file.
    std::vector<std::wstring> entries;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class AnswerTest : public StlPickerTest, public testing::WithParamInterface<AnswerCase> {
protected:
    std::wstring Expected() const
    {
        std::wstring list;
        for (std::wstring entry : GetParam().entries) {
            if (entry == L"<file>") {
                entry = existing_;
            } else if (entry.rfind(L"<out>", 0) == 0) {
                entry = Output() + entry.substr(5);
            }
            list += (list.empty() ? L"" : L";") + entry;
        }
        return list;
    }
};

TEST_P(AnswerTest, ListsTheSelectionThenTheLevelsThenTheFile)
{
    const AnswerCase& c = GetParam();
    // The newline is appended even when picks is empty, but Select is then never pressed.
    UsePicks(c.picks + "\n");
    BeginRequest();
    if (!c.picks.empty()) {
        Press(IDC_SELECT);
        SetText(IDC_SELECTION_NAME, c.selectionName);
    }
    for (int row : c.ticked) {
        Tick(row);
    }
    if (c.browseExisting) {
        SetText(IDC_STL_BROWSE, existing_);
    }
    if (!c.tolerance.empty()) {
        SetText(IDC_TOLERANCE, c.tolerance);
    }
    // A valid choice shows no message box.
    EXPECT_EQ(Press(IDOK), std::nullopt);
    const std::wstring expected = Expected();
    EXPECT_EQ(Answer(), expected);
    for (const std::wstring& entry : c.entries) {
        if (entry.rfind(L"<out>", 0) == 0) {
            // The file path is the part between "<out>" and '@': "<out>Base.stl@0x00b700" gives
            // Output() + "Base.stl". A positive count shows a well-formed STL with facets.
            const std::wstring path = Output() + entry.substr(5, entry.find(L'@') - 5);
            EXPECT_GT(StlFacetCount(path), 0) << "no STL file " << testing::PrintToString(path);
        }
    }
}

// Ticked levels appear in row order, after the selection and before the file. A tolerance of "abc"
// passes when only a file is chosen, because nothing is triangulated. " 0.05 mm" passes as a
// tolerance. A name of just ".stl" stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Choices, AnswerTest,
    testing::Values(
        AnswerCase{"ThreeLevelsAndAFile", "", L"", {kBaseRow, kSpindleRow, kFixtureRow}, true, L"",
                   {L"<out>Base.stl@0x00b700", L"<out>Spindle.stl@0xb75c00", L"<out>Fixture.stl@0x0000b7", L"<file>"}},
        AnswerCase{"SelectionLevelAndFile", "8", L"Clamp", {kBaseRow}, true, L"",
                   {L"<out>Clamp.stl@0x0000b7", L"<out>Base.stl@0x00b700", L"<file>"}},
        AnswerCase{"NameWithTwoDotsKeepsThem", "1", L"Frame.old.stl", {}, false, L"",
                   {L"<out>Frame.old.stl@0xb70000"}},
        AnswerCase{"NameWithoutExtensionGetsOne", "1", L"Housing", {}, false, L"", {L"<out>Housing.stl@0xb70000"}},
        AnswerCase{"NameOfOnlyTheExtension", "2", L".stl", {}, false, L"", {L"<out>.stl@0x00b700"}},
        AnswerCase{"OnlyAFileNeedsNoTolerance", "", L"", {}, true, L"abc", {L"<file>"}},
        AnswerCase{"ToleranceTextWithUnits", "", L"", {kFixtureRow}, false, L" 0.05 mm",
                   {L"<out>Fixture.stl@0x0000b7"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StlPickerTest, BrowseTextNamingAFolderIsNoFile)
{
    BeginRequest();
    Tick(kBaseRow);
    // A browse path naming an existing folder is not taken as a file, so only Base is answered and
    // no question is asked.
    SetText(IDC_STL_BROWSE, scratch_ / L"Parts");
    Press(IDOK);
    EXPECT_EQ(Answer(), Output() + L"Base.stl@0x00b700");
}

TEST_F(StlPickerTest, EmptyNameIsRefusedAndCancelThenGivesNothing)
{
    UsePicks("1\n");
    BeginRequest();
    Press(IDC_SELECT);
    Tick(kBaseRow);
    // A selection with an empty name refuses the whole OK before any write, including the write of
    // the ticked Base level.
    EXPECT_EQ(Press(IDOK), kNameMissing);
    ASSERT_TRUE(StillOpen());
    EXPECT_TRUE(OutputFiles().empty()) << "nothing of this OK is written";
    // Cancel after the refusal still gives an empty answer.
    Press(IDCANCEL);
    EXPECT_EQ(Answer(), std::wstring());
}

TEST_F(StlPickerTest, ToleranceThatIsNoPositiveNumberIsRefused)
{
    BeginRequest();
    Tick(kBaseRow);
    // Every text that is not a positive finite number is refused, including empty, infinity and
    // NaN, and each refusal leaves the picker open.
    for (const std::wstring text : {L"0", L"-0.5", L"abc", L"", L"inf", L"nan"}) {
        SetText(IDC_TOLERANCE, text);
        EXPECT_EQ(Press(IDOK), kBadTolerance) << testing::PrintToString(text);
        ASSERT_TRUE(StillOpen());
    }
    // None of the refused OKs wrote a file.
    EXPECT_TRUE(OutputFiles().empty());
    SetText(IDC_TOLERANCE, L"0.5");
    Press(IDOK);
    EXPECT_EQ(Answer(), Output() + L"Base.stl@0x00b700");
}

struct FailedWriteCase {
    const char* name;
    bool missingOutputFolder;
    std::vector<int> ticked;
    // The expected warning lines, one per failure, in level order.
    std::wstring failures;
    // Rows unticked before the second OK.
    std::vector<int> untickedForTheRetry;
    // Whether the retried answer holds Spindle before the browsed file.
    bool retryWritesSpindle;
    friend void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }
};

class FailedWriteTest : public StlPickerTest, public testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWriteTest, WarnsAndStaysOpen)
{
    const FailedWriteCase& c = GetParam();
    if (c.missingOutputFolder) {
        // An output folder that does not exist makes every level write fail.
        picker_->SetOutputDirectory(scratch_ / L"gone\\");
    }
    BeginRequest();
    for (int row : c.ticked) {
        Tick(row);
    }
    SetText(IDC_STL_BROWSE, existing_);
    // The warning lists each failure on its own indented line, then asks for another choice.
    EXPECT_EQ(Press(IDOK), L"Some of the chosen geometry could not be written as STL:" + c.failures +
                               L"\n\nPlease change your choice and press OK again.");
    ASSERT_TRUE(StillOpen());
    // The browse text survives the failed OK.
    EXPECT_EQ(Text(IDC_STL_BROWSE), existing_);

    // The user unticks what failed and tries again.
    for (int row : c.untickedForTheRetry) {
        Tick(row, false);
    }
    Press(IDOK);
    // The retry keeps whatever still writes, followed by the browsed file.
    EXPECT_EQ(Answer(), (c.retryWritesSpindle ? Output() + L"Spindle.stl@0xb75c00;" : L"") + existing_);
}

// In OutputFolderMissing both levels fail and are listed by level number although Spindle was
// ticked first, and unticking both leaves just the file. In LevelOfLinesOnly, Sketch fails for
// lack of geometry while Spindle writes and stays ticked.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedWriteTest,
    testing::Values(FailedWriteCase{"OutputFolderMissing", true, {kSpindleRow, kBaseRow},
                                    L"\n  Level 1 \"Base\": the file could not be written"
                                    L"\n  Level 4 \"Spindle\": the file could not be written",
                                    {kSpindleRow, kBaseRow}, false},
                    FailedWriteCase{"LevelOfLinesOnly", false, {kSpindleRow, kSketchRow},
                                    L"\n  Level 3 \"Sketch\": no solid or surface geometry to write",
                                    {kSketchRow}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StlPickerTest, SelectionThatCannotBeWrittenIsReportedByItsName)
{
    struct Case {
        const char* name;
        std::wstring selectionName;
        bool entitiesDeletedMeanwhile;
        std::wstring line;
    };
    const Case cases[] = {
        {"name no file can have", L"Bad|Name", false,
         L"\n  Selection \"Bad|Name\": the name holds a character that a file name cannot have"
         L" (\\ / : * ? \" < > |)"},
        {"entities gone since the selection", L"Part", true,
         L"\n  Selection \"Part\": no solid or surface geometry to write"},
    };
    // Each case presses Select once, so two lines serve both cases.
    UsePicks("1\n1\n");  // one line per selection
    for (const Case& c : cases) {
        // Each case reloads kDrawing, because the second case replaces it.
        UseDrawing(kDrawing);
        BeginRequest();
        Press(IDC_SELECT);
        SetText(IDC_SELECTION_NAME, c.selectionName);
        if (c.entitiesDeletedMeanwhile) {
            // The drawing changes after the selection: entity 1 is now deleted, so the selection
            // has nothing left to write.
            UseDrawing(R"({"units": "mm", "levels": [{"number": 1, "name": "Base"}], "entities": [
                {"number": 1, "type": "solid", "level": 1, "deleted": true,
                 "shape": {"box": {"corner": [0, 0, 0], "size": [1, 1, 1]}}}]})");
        }
        EXPECT_EQ(Press(IDOK), L"Some of the chosen geometry could not be written as STL:" + c.line +
                                   L"\n\nPlease change your choice and press OK again.")
            << c.name;
        EXPECT_TRUE(StillOpen()) << c.name;
        EXPECT_TRUE(OutputFiles().empty()) << c.name;
        // Cancel ends the request, so the next case's BeginRequest starts a new one.
        Press(IDCANCEL);
        EXPECT_EQ(Answer(), std::wstring()) << c.name;
    }
}

// A drawing whose levels have these names, each level with a box.
std::string DrawingWithLevels(const std::vector<std::string>& names)
{
    std::string levels;
    std::string entities;
    // Level i+1 gets entity i+1, a 1 mm box. The names go in unescaped, so they must not hold
    // quotes or backslashes.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const std::string separator = i == 0 ? "" : ",";
        levels += separator + R"({"number": )" + number + R"(, "name": ")" + names[i] + "\"}";
        entities += separator + R"({"number": )" + number + R"(, "type": "solid", "level": )" + number +
                    R"(, "shape": {"box": {"corner": [0, 0, 0], "size": [1, 1, 1]}}})";
    }
    return R"({"units": "mm", "levels": [)" + levels + R"(], "entities": [)" + entities + "]}";
}

// Level names whose files in the output folder make a path list of exactly
// `length` bytes (no colour table: each entry ends in "@0x000000").
std::vector<std::string> LevelNamesForPathList(std::size_t length, std::size_t outputLength)
{
    constexpr std::size_t longestName = 150;  // keeps each path well within MAX_PATH
    constexpr std::size_t besideName = 13;    // ".stl@0x000000"
    // One entry is the output folder, the name, ".stl@0x000000" and a ';' separator.
    const std::size_t perLevel = outputLength + longestName + besideName + 1;
    // The count is one more than the number of whole entries of longest length that fit, so the
    // names average no more than longestName.
    const std::size_t count = (length + perLevel) / perLevel;
    // The names' total is the length minus count-1 separators and each entry's fixed part. With
    // length 10239 and outputLength 40, perLevel is 204, count is 51 and namesLength is 10239 − 50
    // − 51 × 53 = 7486.
    std::size_t namesLength = length - (count - 1) - count * (outputLength + besideName);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i + 1) + "_";
        // The remaining length is split evenly over the names still to make, so the first name is
        // 7486 / 51 = 146 characters. Padding with 'x' makes the exact total come out.
        name.resize(namesLength / (count - i), 'x');
        namesLength -= name.size();
        names.push_back(name);
    }
    return names;
}

TEST_F(StlPickerTest, PathListTheChannelCannotCarryIsRefused)
{
    // A path list of 10239 characters passes, and one of 10240 is refused with a message.
    for (const std::size_t length : {std::size_t{10239}, std::size_t{10240}}) {
        // Passing the output folder's length makes each entry's full length known.
        UseDrawing(DrawingWithLevels(LevelNamesForPathList(length, Output().size())));
        BeginRequest();
        for (int row = 0; row < RowCount(); ++row) {
            Tick(row);
        }
        if (length < 10240) {
            EXPECT_EQ(Press(IDOK), std::nullopt);
            const std::optional<std::wstring> answer = Answer();
            ASSERT_TRUE(answer.has_value());
            // The answer's length matches the requested length exactly.
            EXPECT_EQ(answer->size(), length);
            continue;
        }
        EXPECT_EQ(Press(IDOK), L"The chosen files are too many to hand to the editor at once. "
                               L"Please choose fewer levels and press OK again.");
        EXPECT_TRUE(StillOpen());
    }
}

TEST_F(StlPickerTest, SelectingAgainReplacesTheSelectionAndNothingDisablesTheName)
{
    // The scripted picks are entities 2 and 1, then entity 8, then an empty line that picks
    // nothing, then entity 8 again.
    UsePicks("2 1\n8\n\n8\n");
    BeginRequest();
    Press(IDC_SELECT);
    EXPECT_EQ(Text(IDC_SELECTION_COUNT), L"2 entities selected");
    EXPECT_TRUE(Enabled(IDC_SELECTION_NAME));
    SetText(IDC_SELECTION_NAME, L"Part");

    Press(IDC_SELECT);
    // A new selection replaces the old one rather than adding to it.
    EXPECT_EQ(Text(IDC_SELECTION_COUNT), L"1 entities selected");

    Press(IDC_SELECT);  // picks nothing
    EXPECT_EQ(Text(IDC_SELECTION_COUNT), L"");
    // With nothing selected and no row ticked, the name and tolerance are disabled, but the typed
    // name is kept.
    EXPECT_FALSE(Enabled(IDC_SELECTION_NAME));
    EXPECT_FALSE(Enabled(IDC_TOLERANCE));

    Press(IDC_SELECT);
    EXPECT_TRUE(Enabled(IDC_SELECTION_NAME));
    EXPECT_EQ(Text(IDC_SELECTION_NAME), L"Part") << "the name is kept";
    Press(IDOK);
    EXPECT_EQ(Answer(), Output() + L"Part.stl@0x0000b7");
    // Twelve facets are a box's six faces at two triangles each, so only entity 8 was written.
    EXPECT_EQ(StlFacetCount(OutputFile(L"Part.stl")), 12) << "only the box of the last selection";
}

TEST_F(StlPickerTest, CancelAndClosingGiveAnEmptyAnswer)
{
    // 0 stands for the Cancel button and WM_CLOSE for closing the window.
    for (const UINT way : {0u, static_cast<UINT>(WM_CLOSE)}) {
        BeginRequest();
        Tick(kBaseRow);
        SetText(IDC_STL_BROWSE, existing_);
        if (way == WM_CLOSE) {
            ::SendMessageW(picker_->Handle(), WM_CLOSE, 0, 0);
        } else {
            Press(IDCANCEL);
        }
        EXPECT_EQ(Answer(), std::wstring());
        EXPECT_TRUE(OutputFiles().empty());
        // The window handle survives both ways of ending.
        EXPECT_NE(picker_->Handle(), nullptr) << "the window is kept for the next request";
    }
}

TEST_F(StlPickerTest, NextRequestStartsAfreshButKeepsTheTolerance)
{
    UsePicks("1\n");
    BeginRequest();
    Press(IDC_SELECT);
    SetText(IDC_SELECTION_NAME, L"Part");
    Tick(kBaseRow);
    SetText(IDC_STL_BROWSE, existing_);
    // Only the tolerance survives into the next request. Ticks, selection, name and browse text
    // are all cleared.
    SetText(IDC_TOLERANCE, L"0.2500");
    Press(IDCANCEL);
    ASSERT_EQ(Answer(), std::wstring());

    BeginRequest();
    ASSERT_EQ(RowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_FALSE(ListView_GetCheckState(Item(IDC_LEVEL_LIST), row));
    }
    EXPECT_EQ(Text(IDC_SELECTION_COUNT), L"");
    EXPECT_EQ(Text(IDC_SELECTION_NAME), L"");
    EXPECT_FALSE(Enabled(IDC_SELECTION_NAME));
    EXPECT_EQ(Text(IDC_STL_BROWSE), L"");
    EXPECT_EQ(Text(IDC_TOLERANCE), L"0.2500");
    EXPECT_FALSE(Enabled(IDC_TOLERANCE));
    // The selection of the earlier request is forgotten: OK asks.
    EXPECT_EQ(Press(IDOK, IDYES), kNothingChosen);
    EXPECT_EQ(Answer(), std::wstring());
}

TEST_F(StlPickerTest, ManyLevelsFillTheListAlsoWhileThePickerIsStillShown)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 60; ++i) {
        names.push_back("Level " + std::to_string(i));
    }
    UseDrawing(DrawingWithLevels(names));
    // The hide that ended an earlier request has not run yet when the next one comes.
    ::ShowWindow(picker_->Handle(), SW_SHOW);
    BeginRequest();
    EXPECT_EQ(RowCount(), 60);
    Tick(59);
    Press(IDOK);
    EXPECT_EQ(Answer(), Output() + L"Level 60.stl@0x000000");
}

} // namespace

namespace {

// Answers every message box the picker shows with `answer`, from a thread of
// its own (the box's loop runs on the test's thread), and counts them.
class MessageBoxes {
public:
    // The thread loops until stop_ is set. It waits for a dialog owned by the picker, counts it,
    // presses answer, and then waits up to 30 s for that box to go, so each box is counted once.
    MessageBoxes(HWND owner, int answer)
        : thread_([this, owner, answer] {
              while (!stop_) {
                  HWND box = nullptr;
                  // WaitUntil also returns on stop_. The box check keeps that case from counting
                  // or pressing.
                  if (WaitUntil([&] { return stop_ || (box = WaitForOwnedDialog(owner, 0)) != nullptr; }) &&
                      box != nullptr) {
                      ++count_;
                      PressButton(box, answer);
                      WaitUntil([box] { return !::IsWindow(box) || !::IsWindowVisible(box); }, 30000);
                  }
              }
          })
    {
    }
    // Setting stop_ ends the loop's waits, so join can return.
    ~MessageBoxes()
    {
        stop_ = true;
        thread_.join();
    }
    // The thread's lambda captures this, so the object must stay where it is and is not copied.
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    [[nodiscard]] int Count() const { return count_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    // Declared last so that stop_ and count_ are initialised before the thread starts, since
    // members are built in declaration order.
    std::thread thread_;
};

class PickerRequestTest : public StlPickerTest {
protected:
    // Queues a button's click as a real click does, to be handled when this thread pumps.
    void PostClick(int id) const
    {
        ::PostMessageW(picker_->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }

    // A request from another thread returns without this thread pumping, and
    // without an answer: the picker cannot serve it.
    bool RefusedAtOnce()
    {
        // The request runs on another thread, so this thread does not pump while it waits.
        auto later = std::async(std::launch::async, [picker = picker_] { return picker->RequestStlPaths(); });
        // If the request is still waiting after 30 s, the picker took it. Shutdown and pumping
        // until the future is ready keep the test from hanging, and the result is false.
        if (later.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            picker_->Shutdown();
            PumpUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
            return false;
        }
        // Only a failed Result counts as refused. An empty success would mean the request was
        // served.
        return !later.get().Ok();
    }

    // Pumps this thread's messages until the picker window is invisible.
    bool Hidden() { return PumpUntil([this] { return !::IsWindowVisible(picker_->Handle()); }); }
};

// A picker whose window could not be made fails each request at once, which
// the channel passes on as no answer at all: the editor then offers its own
// file dialog, where an empty answer would look like a user who cancelled.
TEST(StlPickerWithoutWindow, FailsEveryRequestAtOnce)
{
    const std::shared_ptr<STLPicker> picker = MakeStlPicker();
    // Two requests show that each one fails with the same reason, not just the first.
    for (int request = 0; request < 2; ++request) {
        const Result<std::wstring> answer = picker->RequestStlPaths();
        EXPECT_FALSE(answer);
        EXPECT_EQ(answer.Reason(), "the STL picker has no window");
    }
}

TEST_F(PickerRequestTest, OkPressedTwiceAnswersOnce)
{
    // Nothing chosen: every OK that runs asks whether to close.
    MessageBoxes boxes(picker_->Handle(), IDYES);
    BeginRequest();
    // Both clicks are queued before anything pumps, so the second arrives while the first one's
    // question is open.
    PostClick(IDOK);
    PostClick(IDOK);  // comes while the first one's question is open
    // Answer lets the queued clicks run, and boxes answers the question with Yes.
    EXPECT_EQ(Answer(), std::wstring());
    EXPECT_TRUE(Hidden());
    PostClick(IDOK);  // comes after the answer, with no request open
    // Handles the third click, which comes with no request open.
    PumpPending();
    EXPECT_EQ(boxes.Count(), 1) << "only the first OK was handled";
    EXPECT_FALSE(picker_->HasOpenRequest());
    EXPECT_FALSE(::IsWindowVisible(picker_->Handle()));

    // The next request is served as usual.
    BeginRequest();
    Tick(kBaseRow);
    // Base is ticked, so this OK asks nothing. The second OK finds the request already answered,
    // and the count stays 1.
    PostClick(IDOK);
    PostClick(IDOK);
    EXPECT_EQ(Answer(), Output() + L"Base.stl@0x00b700");
    EXPECT_EQ(boxes.Count(), 1);
}

TEST_F(PickerRequestTest, CancelThenOkAnswersWithNothingAndWritesNothing)
{
    MessageBoxes boxes(picker_->Handle(), IDYES);
    BeginRequest();
    Tick(kBaseRow);
    SetText(IDC_STL_BROWSE, existing_);
    // Cancel is queued ahead of OK, so the OK finds the request already ended: it neither writes
    // nor asks.
    PostClick(IDCANCEL);
    PostClick(IDOK);
    EXPECT_EQ(Answer(), std::wstring());
    EXPECT_TRUE(Hidden());
    PumpPending();
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(PickerRequestTest, ShutdownBeforeTheWindowTookTheRequestEndsTheWaitAndShowsNothing)
{
    // Assigning request_ directly, rather than calling BeginRequest, leaves the request's message
    // unhandled while this thread does not pump.
    request_ = std::async(std::launch::async, [picker = picker_] { return picker->RequestStlPaths(); });
    // The request reaches this thread as a posted message; this thread is busy
    // and takes it only later.
    MSG queued{};
    // Peeks without removing at messages from WM_APP up to 0xBFFF for the picker window, so the
    // request's message stays queued.
    ASSERT_TRUE(WaitUntil([&] { return ::PeekMessageW(&queued, picker_->Handle(), WM_APP, 0xBFFF, PM_NOREMOVE) != FALSE; },
                          30000))
        << "no request reached the window";
    // Shutdown runs on a thread of its own and is joined before the wait is checked.
    std::thread([this] { picker_->Shutdown(); }).join();
    // The request must end while its message is still unhandled in this thread's queue.
    ASSERT_EQ(request_.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the wait ended without the window's thread";
    EXPECT_FALSE(request_.get().Ok()) << "a stopped request has no answer, not an empty one";

    // Delivers the stale request message, which must not show the window or open a request.
    PumpPending();
    EXPECT_FALSE(::IsWindowVisible(picker_->Handle()));
    EXPECT_FALSE(picker_->HasOpenRequest());
    EXPECT_TRUE(RefusedAtOnce()) << "a stopped picker serves no more requests";
}

// A drawing whose levels have these names, each level with a box.
std::string DrawingWithLevelCount(int count)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back("Level " + std::to_string(i));
    }
    return DrawingWithLevels(names);
}

TEST_F(PickerRequestTest, ShutdownWhileTheListIsFilledEndsTheWaitAndShowsNothing)
{
    // 50000 levels make filling the list take long enough for Shutdown to land while it runs.
    UseDrawing(DrawingWithLevelCount(50000));
    // The set-up clears these texts: the count label first, the browse field
    // after the levels are listed.
    SetText(IDC_SELECTION_COUNT, L"before");
    // Sentinel texts that the request's set-up clears.
    SetText(IDC_STL_BROWSE, L"before");
    // Polls the count label up to 30000 times at 1 ms intervals until the set-up has cleared it,
    // then shuts the picker down while the list is filling.
    std::thread stopper([this] {
        const HWND label = Item(IDC_SELECTION_COUNT);
        wchar_t text[16] = {};
        for (int i = 0; i < 30000; ++i) {
            // Read without a message: the window's thread is busy.
            if (::InternalGetWindowText(label, text, 16) == 0) {
                break;
            }
            ::Sleep(1);
        }
        picker_->Shutdown();
    });
    request_ = std::async(std::launch::async, [picker = picker_] { return picker->RequestStlPaths(); });
    EXPECT_TRUE(EndedUnanswered());
    stopper.join();
    PumpPending();
    EXPECT_FALSE(::IsWindowVisible(picker_->Handle()));
    EXPECT_FALSE(picker_->HasOpenRequest());
}

TEST_F(PickerRequestTest, ShutdownWhileThePickerWaitsEndsTheRequestAndEveryLaterOne)
{
    MessageBoxes boxes(picker_->Handle(), IDYES);
    BeginRequest();
    Tick(kBaseRow);
    // Shutdown comes while the picker waits for the user after Base was ticked.
    std::thread([this] { picker_->Shutdown(); }).join();
    EXPECT_TRUE(EndedUnanswered());
    EXPECT_TRUE(Hidden());
    // An OK after the end must neither write nor ask.
    PostClick(IDOK);
    PumpPending();
    EXPECT_TRUE(OutputFiles().empty()) << "an OK after the end writes nothing";
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(RefusedAtOnce());
}

TEST_F(PickerRequestTest, TheWindowDestroyedUnderAWaitingRequestEndsIt)
{
    BeginRequest();
    ::DestroyWindow(picker_->Handle());
    EXPECT_TRUE(EndedUnanswered());
    EXPECT_TRUE(RefusedAtOnce());
}

TEST_F(PickerRequestTest, ASecondRequestWhileOneIsOpenIsRefusedAtOnce)
{
    BeginRequest();
    // The second request comes from another thread while the first is open, and fails without
    // waiting.
    EXPECT_TRUE(RefusedAtOnce());
    EXPECT_TRUE(StillOpen()) << "the first request is still served";
    Tick(kFixtureRow);
    Press(IDOK);
    EXPECT_EQ(Answer(), Output() + L"Fixture.stl@0x0000b7");
}

TEST_F(PickerRequestTest, ThousandsOfLevelsAreAnsweredAtTheFirstOk)
{
    UseDrawing(DrawingWithLevelCount(5000));
    BeginRequest();
    ASSERT_EQ(RowCount(), 5000);
    wchar_t name[64] = {};
    // The last row's name column reads Level 5000, so rows follow level order.
    ListView_GetItemText(Item(IDC_LEVEL_LIST), 4999, 2, name, 64);
    EXPECT_EQ(std::wstring(name), L"Level 5000");
    // Ticking the last row first still puts Level 1 first in the answer, because the answer
    // follows row order, not tick order.
    Tick(4999);
    Tick(0);
    EXPECT_EQ(Press(IDOK), std::nullopt);
    EXPECT_EQ(Answer(), Output() + L"Level 1.stl@0x000000;" + Output() + L"Level 5000.stl@0x000000");
}

TEST_F(PickerRequestTest, SpaceTicksTheFocusedRowAndAClickBesideTheBoxDoesNot)
{
    BeginRequest();
    const HWND list = Item(IDC_LEVEL_LIST);
    // Focusing and selecting Spindle makes the space key act on that row.
    ListView_SetItemState(list, kSpindleRow, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // Sends the key-down, character and key-up of a real space key. The lParam values carry a
    // repeat count of 1 and scan code 0x39, and the key-up also sets the previous-state and
    // transition bits.
    const auto pressSpace = [list] {
        ::SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0x00390001);
        ::SendMessageW(list, WM_CHAR, L' ', 0x00390001);
        ::SendMessageW(list, WM_KEYUP, VK_SPACE, 0xC0390001);
    };
    pressSpace();
    EXPECT_TRUE(Ticked(kSpindleRow));
    EXPECT_TRUE(Enabled(IDC_TOLERANCE));
    // The space character must not start an incremental search that moves the focus.
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), kSpindleRow) << "the blank is no search";
    pressSpace();
    EXPECT_FALSE(Ticked(kSpindleRow));
    EXPECT_FALSE(Enabled(IDC_TOLERANCE));

    RECT nameCell{};
    ASSERT_TRUE(ListView_GetSubItemRect(list, kBaseRow, 2, LVIR_BOUNDS, &nameCell));
    // The centre of Base's name cell, column 2, is away from its check box.
    const LPARAM at = MAKELPARAM((nameCell.left + nameCell.right) / 2, (nameCell.top + nameCell.bottom) / 2);
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(list, WM_LBUTTONUP, 0, at);
    // A click on the name cell selects the row but does not tick it.
    EXPECT_FALSE(Ticked(kBaseRow));
    EXPECT_FALSE(Enabled(IDC_TOLERANCE));

    Tick(kBaseRow);
    Press(IDOK);
    EXPECT_EQ(Answer(), Output() + L"Base.stl@0x00b700");
}

} // namespace
