// The picker's decisions at OK, apart from its window: a fake host writes
// nothing and says which files it was asked for, a fake prompt answers.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "addin/picker_rules.h"

namespace {

// What the fake host was asked to write.
struct WriteCall {
    std::wstring path;
    double tolerance;
    // Defaulted equality and PrintTo let whole vectors of calls be compared, and printed readably
    // when they differ.
    bool operator==(const WriteCall&) const = default;
    friend void PrintTo(const WriteCall& c, std::ostream* os)
    {
        *os << testing::PrintToString(c.path) << " at " << c.tolerance;
    }
};

// Writes no file. Each write records its path and tolerance, returns the result given for that
// path in failures, and otherwise reports Written and hands back a colour.
class FakeHost : public PickerHost {
public:
    StlWriteResult WriteSelection(const std::vector<std::int32_t>& entityNumbers, const std::wstring& path,
                                  double tolerance, std::uint32_t& colour) override
    {
        // Kept so the test can check that each selection write received the chosen entity numbers.
        selections.push_back(entityNumbers);
        return Write(path, tolerance, selectionColour, colour);
    }
    StlWriteResult WriteLevel(std::int32_t level, const std::wstring& path, double tolerance,
                              std::uint32_t& colour) override
    {
        // A level with no colour entry gets 0, which the answer shows as @0x000000.
        const auto known = levelColours.find(level);
        return Write(path, tolerance, known != levelColours.end() ? known->second : 0, colour);
    }
    // Existence is decided only by membership in existingFiles; the disk is never asked.
    bool IsExistingRegularFile(const std::wstring& path) override { return existingFiles.count(path) != 0; }

    std::map<std::wstring, StlWriteResult> failures;  // by path; every other path is written
    std::map<std::int32_t, std::uint32_t> levelColours;
    std::uint32_t selectionColour = 0;
    std::set<std::wstring> existingFiles;
    std::vector<WriteCall> writes;
    std::vector<std::vector<std::int32_t>> selections;

private:
    StlWriteResult Write(const std::wstring& path, double tolerance, std::uint32_t given, std::uint32_t& colour)
    {
        // Recorded before the failure check, so failed writes appear in writes too.
        writes.push_back({path, tolerance});
        const auto failure = failures.find(path);
        // A failing write leaves the caller's colour untouched.
        if (failure != failures.end()) {
            return failure->second;
        }
        colour = given;
        return StlWriteResult::Written;
    }
};

// Records each message with its kind as a prefix, so the expected lists check both order and kind.
// AskYesNo returns whatever yes holds.
class FakePrompt : public PickerPrompt {
public:
    void Tell(const std::wstring& text) override { said.push_back(L"tell: " + text); }
    void Warn(const std::wstring& text) override { said.push_back(L"warn: " + text); }
    bool AskYesNo(const std::wstring& text) override
    {
        said.push_back(L"ask: " + text);
        return yes;
    }

    bool yes = false;
    std::vector<std::wstring> said;
};

// kOut ends in its separator, as an output folder must. kBar and kSemicolonBar are among the fake
// host's existing files.
const std::wstring kOut = L"C:\\Temp\\Rigsmith\\";
const std::wstring kBar = L"C:\\Parts\\bar.stl";
const std::wstring kNameMissing = L"tell: Please enter a name for the selected geometry";
const std::wstring kBadTolerance = L"warn: Please enter a triangulation tolerance greater than 0";
const std::wstring kTooMany = L"warn: The chosen files are too many to hand to the editor at once. "
                              L"Please choose fewer levels and press OK again.";
const std::wstring kNothingChosen = L"ask: Failed to select/export any STL file. Close STL picker?";
const std::wstring kNoFolder =
    L"warn: STL files cannot be made from levels or a selection in this session: the Torla Rigsmith editor has not "
    L"given a folder for them. Please choose an existing STL file instead, or close the editor and start it "
    L"again from Mastercam.";
// An existing file whose folder name holds ";".
const std::wstring kSemicolonBar = L"C:\\Parts;Old\\bar.stl";
const std::wstring kSemicolonInChosenPath =
    L"warn: The chosen STL file cannot be handed to the editor: its path holds \";\", which separates the files "
    L"handed to the editor. Please rename the file or its folder, or copy the file to a folder without \";\".";
// These start with ": " because they follow the quoted name on a problem line.
const std::wstring kDevice = L": Windows keeps the name for a device (such as CON, PRN, AUX, NUL, COM1 or LPT1)";
const std::wstring kSeparator =
    L": the name holds \";\" or \"@\", which separate the files and colours handed to the editor";

// Each line passed in starts with "\n  ". The heading and the closing request wrap them into one
// warning.
std::wstring Problems(const std::wstring& lines)
{
    return L"warn: Some of the chosen geometry could not be written as STL:" + lines +
           L"\n\nPlease change your choice and press OK again.";
}

// Rows Base (1), Sketch (3), Spindle (4), Fixture (6); the listed ones ticked.
std::vector<LevelRow> Levels(std::set<std::int32_t> ticked)
{
    // Rows keep this fixed order whatever order the ticked numbers come in. Answers follow row
    // order, so {6, 1, 4} gives Base, Spindle, Fixture.
    std::vector<LevelRow> rows = {{1, L"Base"}, {3, L"Sketch"}, {4, L"Spindle"}, {6, L"Fixture"}};
    for (LevelRow& row : rows) {
        row.ticked = ticked.count(row.number) != 0;
    }
    return rows;
}

struct RulesCase {
    const char* name;
    // In order: output folder, selected entity numbers, selection name, tolerance text and chosen
    // file.
    PickerChoice choice;
    std::vector<LevelRow> levels;
    std::map<std::wstring, StlWriteResult> failures;
    // The prompt's reply, which matters only when nothing was chosen and the picker asks.
    bool answerYes;
    std::optional<std::wstring> answer;  // nothing: the picker stays open
    std::vector<std::wstring> said;
    std::vector<WriteCall> writes;
    friend void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }
};

class PickerRulesTest : public testing::TestWithParam<RulesCase> {};

TEST_P(PickerRulesTest, DecidesTheAnswerTheFilesAndWhatTheUserIsTold)
{
    const RulesCase& c = GetParam();
    FakeHost host;
    host.failures = c.failures;
    // Answers write colours red first, with FF appearing as b7 and 80 as 5c. Level 1's 0x00FF00
    // shows as @0x00b700, level 4's 0x0080FF as @0xb75c00 and level 6's 0xFF0000 as @0x0000b7.
    host.levelColours = {{1, 0x00FF00}, {3, 0x0000FF}, {4, 0x0080FF}, {6, 0xFF0000}};
    // This shows as @0xb70000 on every selection entry.
    host.selectionColour = 0x0000FF;
    // C:\Parts\missing.stl is not listed, so choosing it counts as choosing nothing.
    host.existingFiles = {kBar, kSemicolonBar};
    FakePrompt prompt;
    prompt.yes = c.answerYes;

    // Name, folder, tolerance and path problems stop the picker before any write, so those cases
    // expect no writes. Write failures are reported only after every generated file was tried, as
    // the three writes in TickedLevelsThatCannotBeWrittenKeepThePickerOpen show.
    EXPECT_EQ(DecideOk(c.choice, c.levels, host, prompt), c.answer);
    EXPECT_EQ(prompt.said, c.said);
    EXPECT_EQ(host.writes, c.writes);
    // Each selection write must receive exactly the chosen entity numbers.
    for (const auto& entities : host.selections) {
        EXPECT_EQ(entities, c.choice.selectedEntities);
    }
}

// Answer entries are joined by ";": the selection first, then ticked levels in row order, then the
// chosen file last and without a colour. A name gets ".stl" unless it already ends so, as
// Frame.old.stl and .stl do. An empty name matters only with selected entities, and the tolerance
// only when a file is generated. Two levels named Base give the same path twice. Answering yes to
// the nothing-chosen question gives an empty answer, not nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, PickerRulesTest,
    testing::Values(
        RulesCase{"ThreeLevelsAndAFileInRowOrderTheFileLast",
                  {kOut, {}, L"", L"0.1000", kBar}, Levels({6, 1, 4}), {}, false,
                  kOut + L"Base.stl@0x00b700;" + kOut + L"Spindle.stl@0xb75c00;" + kOut + L"Fixture.stl@0x0000b7;" + kBar,
                  {},
                  {{kOut + L"Base.stl", 0.1}, {kOut + L"Spindle.stl", 0.1}, {kOut + L"Fixture.stl", 0.1}}},
        RulesCase{"SelectionFirstThenLevels", {kOut, {8, 2}, L"Clamp", L"0.5", L""}, Levels({3}), {}, false,
                  kOut + L"Clamp.stl@0xb70000;" + kOut + L"Sketch.stl@0xb70000", {},
                  {{kOut + L"Clamp.stl", 0.5}, {kOut + L"Sketch.stl", 0.5}}},
        RulesCase{"NameWithTwoDotsLosesOnlyItsLastPart", {kOut, {1}, L"Frame.old.stl", L"0.1", L""}, Levels({}),
                  {}, false, kOut + L"Frame.old.stl@0xb70000", {}, {{kOut + L"Frame.old.stl", 0.1}}},
        RulesCase{"NameWithoutDotGetsTheExtension", {kOut, {1}, L"Housing", L"0.1", L""}, Levels({}), {}, false,
                  kOut + L"Housing.stl@0xb70000", {}, {{kOut + L"Housing.stl", 0.1}}},
        RulesCase{"NameOfOnlyTheExtension", {kOut, {1}, L".stl", L"0.1", L""}, Levels({}), {}, false,
                  kOut + L".stl@0xb70000", {}, {{kOut + L".stl", 0.1}}},
        RulesCase{"EmptyNameWithASelectionWritesNothing", {kOut, {1}, L"", L"0.1", kBar}, Levels({1}), {}, false,
                  std::nullopt, {kNameMissing}, {}},
        RulesCase{"EmptyNameWithoutASelectionIsNoMatter", {kOut, {}, L"", L"0.1", L""}, Levels({1}), {}, false,
                  kOut + L"Base.stl@0x00b700", {}, {{kOut + L"Base.stl", 0.1}}},
        // Generated files never land where nobody chose: without a folder from
        // the editor (or with one that is no full path) none is made.
        RulesCase{"EmptyOutputFolderMakesNoFile", {L"", {}, L"", L"0.1", L""}, Levels({1}), {}, false,
                  std::nullopt, {kNoFolder}, {}},
        RulesCase{"RelativeOutputFolderMakesNoFile", {L"Rigsmith\\", {5}, L"Part", L"0.1", L""}, Levels({}), {},
                  false, std::nullopt, {kNoFolder}, {}},
        RulesCase{"OutputFolderWithoutItsSeparatorMakesNoFile", {L"C:\\Temp\\Rigsmith", {}, L"", L"0.1", L""},
                  Levels({1}), {}, false, std::nullopt, {kNoFolder}, {}},
        RulesCase{"OutputFolderOfADriveWithoutItsRootMakesNoFile", {L"C:Temp\\", {}, L"", L"0.1", L""},
                  Levels({1}), {}, false, std::nullopt, {kNoFolder}, {}},
        RulesCase{"OutputFolderHoldingASemicolonMakesNoFile", {L"C:\\T;1\\", {}, L"", L"0.1", L""}, Levels({1}),
                  {}, false, std::nullopt, {kNoFolder}, {}},
        RulesCase{"NetworkOutputFolderServes", {L"\\\\server\\share\\", {}, L"", L"0.1", L""}, Levels({1}), {},
                  false, L"\\\\server\\share\\Base.stl@0x00b700", {}, {{L"\\\\server\\share\\Base.stl", 0.1}}},
        RulesCase{"WithoutAnOutputFolderAChosenFileStillServes", {L"", {}, L"", L"0.1", kBar}, Levels({}), {}, false,
                  kBar, {}, {}},
        RulesCase{"NamesThatWindowsReadsAsDevicesWriteNothing", {kOut, {5}, L"aux.old.stl", L"0.1", L""},
                  {{1, L"NUL", true}, {2, L"com1", true}, {3, L"Lpt9.old", true}, {4, L"Con ", true},
                   {5, L"Console", true}},
                  {}, false, std::nullopt,
                  {Problems(L"\n  Selection \"aux.old.stl\"" + kDevice + L"\n  Level 1 \"NUL\"" + kDevice +
                            L"\n  Level 2 \"com1\"" + kDevice + L"\n  Level 3 \"Lpt9.old\"" + kDevice +
                            L"\n  Level 4 \"Con \"" + kDevice)},
                  {}},
        RulesCase{"NamesHoldingTheListsSeparatorsWriteNothing", {kOut, {5}, L"Part;2", L"0.1", L""},
                  {{1, L"Base", true}, {2, L"Head@0xb70000", true}}, {}, false, std::nullopt,
                  {Problems(L"\n  Selection \"Part;2\"" + kSeparator + L"\n  Level 2 \"Head@0xb70000\"" +
                            kSeparator)},
                  {}},
        RulesCase{"ChosenFileWhosePathHoldsASemicolonIsRefused", {kOut, {}, L"", L"0.1", kSemicolonBar},
                  Levels({1}), {}, false, std::nullopt, {kSemicolonInChosenPath}, {}},
        RulesCase{"ToleranceIsTheLeadingNumber", {kOut, {}, L"", L"  0.05 mm", L""}, Levels({6}), {}, false,
                  kOut + L"Fixture.stl@0x0000b7", {}, {{kOut + L"Fixture.stl", 0.05}}},
        RulesCase{"ToleranceZero", {kOut, {}, L"", L"0", kBar}, Levels({1}), {}, false, std::nullopt,
                  {kBadTolerance}, {}},
        RulesCase{"ToleranceNegative", {kOut, {1}, L"Part", L"-0.5", L""}, Levels({}), {}, false, std::nullopt,
                  {kBadTolerance}, {}},
        RulesCase{"ToleranceNoNumber", {kOut, {}, L"", L"abc", L""}, Levels({1}), {}, false, std::nullopt,
                  {kBadTolerance}, {}},
        RulesCase{"ToleranceEmpty", {kOut, {}, L"", L"", L""}, Levels({1}), {}, false, std::nullopt,
                  {kBadTolerance}, {}},
        RulesCase{"ToleranceInfinite", {kOut, {}, L"", L"inf", L""}, Levels({1}), {}, false, std::nullopt,
                  {kBadTolerance}, {}},
        RulesCase{"ToleranceOutOfRange", {kOut, {}, L"", L"1e400", L""}, Levels({1}), {}, false, std::nullopt,
                  {kBadTolerance}, {}},
        RulesCase{"ToleranceNotANumber", {kOut, {}, L"", L"nan", L""}, Levels({1}), {}, false, std::nullopt,
                  {kBadTolerance}, {}},
        RulesCase{"OnlyAFileNeedsNoTolerance", {kOut, {}, L"", L"abc", kBar}, Levels({}), {}, false, kBar, {}, {}},
        RulesCase{"TickedLevelsThatCannotBeWrittenKeepThePickerOpen",
                  {kOut, {}, L"", L"0.1", kBar}, Levels({1, 3, 4}),
                  {{kOut + L"Sketch.stl", StlWriteResult::NothingToWrite},
                   {kOut + L"Spindle.stl", StlWriteResult::CannotWrite}},
                  false, std::nullopt,
                  {Problems(L"\n  Level 3 \"Sketch\": no solid or surface geometry to write"
                            L"\n  Level 4 \"Spindle\": the file could not be written")},
                  {{kOut + L"Base.stl", 0.1}, {kOut + L"Sketch.stl", 0.1}, {kOut + L"Spindle.stl", 0.1}}},
        RulesCase{"SelectionThatCannotBeWrittenIsNamed", {kOut, {5}, L"Part", L"0.1", L""}, Levels({}),
                  {{kOut + L"Part.stl", StlWriteResult::NothingToWrite}}, false, std::nullopt,
                  {Problems(L"\n  Selection \"Part\": no solid or surface geometry to write")},
                  {{kOut + L"Part.stl", 0.1}}},
        RulesCase{"NamesThatCannotBeFileNamesWriteNothing", {kOut, {5}, L"Bad|Name", L"0.1", L""},
                  {{1, L"Base", true}, {2, L"..\\..\\Windows\\evil", true}, {3, L"a/b", false}}, {}, false,
                  std::nullopt,
                  {Problems(L"\n  Selection \"Bad|Name\": the name holds a character that a file name cannot have"
                            L" (\\ / : * ? \" < > |)"
                            L"\n  Level 2 \"..\\..\\Windows\\evil\": the name holds a character that a file name"
                            L" cannot have (\\ / : * ? \" < > |)")},
                  {}},
        RulesCase{"TwoLevelsOfOneNameShareTheirPath", {kOut, {}, L"", L"0.1", L""},
                  {{1, L"Base", true}, {2, L"Base", true}}, {}, false,
                  kOut + L"Base.stl@0x00b700;" + kOut + L"Base.stl@0x000000", {},
                  {{kOut + L"Base.stl", 0.1}, {kOut + L"Base.stl", 0.1}}},
        RulesCase{"NothingChosenAndNoKeepsThePickerOpen", {kOut, {}, L"", L"0.1", L"C:\\Parts\\missing.stl"},
                  Levels({}), {}, false, std::nullopt, {kNothingChosen}, {}},
        RulesCase{"NothingChosenAndYesAnswersWithNothing", {kOut, {}, L"", L"0.1", L""}, Levels({}), {}, true,
                  std::wstring(), {kNothingChosen}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// All 25 ticked levels fail. The warning lists the first 20, counts the other five in one closing
// line, and the picker stays open.
TEST(PickerRules, ManyFilesThatCannotBeWrittenAreCountedBeyondTheFirstTwenty)
{
    std::vector<LevelRow> levels;
    FakeHost host;
    std::wstring expected;
    for (int number = 1; number <= 25; ++number) {
        const std::wstring name = L"L" + std::to_wstring(number);
        levels.push_back({number, name, true});
        host.failures[kOut + name + L".stl"] = StlWriteResult::CannotWrite;
        if (number <= 20) {
            expected += L"\n  Level " + std::to_wstring(number) + L" \"" + name + L"\": the file could not be written";
        }
    }
    FakePrompt prompt;
    EXPECT_EQ(DecideOk({kOut, {}, L"", L"0.1", L""}, levels, host, prompt), std::nullopt);
    EXPECT_EQ(prompt.said, std::vector<std::wstring>{Problems(expected + L"\n  and 5 more")});
}

struct LimitCase {
    const char* name;
    std::vector<std::wstring> levelNames;  // all ticked
    bool withFile;
    // True: the answer is expected at exactly the 10239 limit. False: only the too-many warning
    // and no writes.
    bool fits;
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class PathListLimitTest : public testing::TestWithParam<LimitCase> {};

// The channel carries at most 10239 bytes: a longer list is refused before
// any file is written; one of exactly that length is the answer.
TEST_P(PathListLimitTest, RefusesAListTheChannelCannotCarryBeforeWritingAnything)
{
    const LimitCase& c = GetParam();
    std::vector<LevelRow> levels;
    for (std::size_t i = 0; i < c.levelNames.size(); ++i) {
        levels.push_back({static_cast<std::int32_t>(i + 1), c.levelNames[i], true});
    }
    FakeHost host;
    host.existingFiles = {kBar};
    FakePrompt prompt;
    // The browsed file is kBar, which adds 16 bytes and one ";" to the list.
    const auto answer = DecideOk({kOut, {}, L"", L"0.1", c.withFile ? kBar : L""}, levels, host, prompt);
    if (c.fits) {
        ASSERT_TRUE(answer.has_value());
        // size() counts wide characters, which equal UTF-8 bytes here only because every case that
        // fits is ASCII.
        EXPECT_EQ(answer->size(), 10239u) << "every case that fits is at the limit";
        EXPECT_EQ(host.writes.size(), levels.size());
        EXPECT_TRUE(prompt.said.empty());
        return;
    }
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(prompt.said, std::vector<std::wstring>{kTooMany});
}

// Each entry is the output folder, the name, ".stl" and "@0x" with six digits.
const std::size_t kBesideName = kOut.size() + 4 + 9;

// kOut has 17 characters, so kBesideName is 30, and the exact case's 10209 x give 17 + 10209 + 4 +
// 9 = 10239. 5105 é make 10210 bytes but only 5135 characters once the 30 are added. Two entries
// of 5111, two ";" and kBar's 16 make 10240; one entry a byte shorter makes 10239.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PathListLimitTest,
    testing::Values(
        LimitCase{"OneFileOfExactlyTheLimit", {std::wstring(10239 - kBesideName, L'x')}, false, true},
        LimitCase{"OneFileOneByteOver", {std::wstring(10240 - kBesideName, L'x')}, false, false},
        // Two UTF-8 bytes per character: fewer characters than the limit, more bytes.
        LimitCase{"CountedInUtf8Bytes", {std::wstring((10240 - kBesideName) / 2, L'\u00e9')}, false, false},
        // 5111 + ";" + 5111 + ";" + 16 bytes: one over.
        LimitCase{"SeparatorsAndTheBrowsedFileCount",
                  {std::wstring(5111 - kBesideName, L'a'), std::wstring(5111 - kBesideName, L'b')}, true, false},
        LimitCase{"SeveralFilesWithinTheLimit",
                  {std::wstring(5110 - kBesideName, L'a'), std::wstring(5111 - kBesideName, L'b')}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickerRules, ReadsTheToleranceAsTheCLibraryDoes)
{
    // Leading blanks and tabs are skipped, text after the number such as "mm" is ignored, and text
    // without a number gives 0.0.
    EXPECT_EQ(ReadTolerance(L"0.1000"), 0.1);
    EXPECT_EQ(ReadTolerance(L" \t2.5e-2mm"), 0.025);
    EXPECT_EQ(ReadTolerance(L"abc"), 0.0);
    EXPECT_EQ(ReadTolerance(L""), 0.0);
}

TEST(PickerRules, FileNamesRefuseSeparatorsAndWhatWindowsRefuses)
{
    // An empty name, "..", accented letters and several dots all pass here. What is refused below
    // is path separators, the colon, wildcards, quotes, angle brackets, the bar, a tab and the NUL
    // character.
    for (const std::wstring name : {L"Base", L"Spindle Housing", L".stl", L"..", L"é ü", L"a.b.c", L""}) {
        EXPECT_TRUE(IsUsableFileName(name)) << testing::PrintToString(name);
    }
    // std::wstring(1, L'\0') builds a one-character name holding NUL, which a string literal would
    // end at.
    const std::wstring refused[] = {L"a\\b", L"a/b", L"C:x", L"a*", L"a?", L"\"a\"", L"<a>", L"a|b", L"a\tb",
                                    std::wstring(1, L'\0')};
    for (const std::wstring& name : refused) {
        EXPECT_FALSE(IsUsableFileName(name)) << testing::PrintToString(name);
    }
}

struct FileNameCase {
    std::wstring name;
    FileNameProblem problem;
};

// Windows reads the part before the first ".", without trailing blanks and
// dots, as a device name in any case; the answer reads ";" and "@" as its own.
TEST(PickerRules, FileNamesThatNameDevicesOrBreakTheAnswerAreRefused)
{
    // "PRN .stl" and "NUL..stl" count as devices, but "Base.NUL.stl" and "My NUL.stl" do not. COM0
    // and superscript digits count as device numbers; COM10 does not. A name holding both a
    // refused character and ";" reports the refused character.
    const FileNameCase cases[] = {
        {L"NUL.stl", FileNameProblem::kDeviceName},
        {L"nul.stl", FileNameProblem::kDeviceName},
        {L"Con.stl", FileNameProblem::kDeviceName},
        {L"AUX.old.stl", FileNameProblem::kDeviceName},
        {L"PRN .stl", FileNameProblem::kDeviceName},
        {L"NUL..stl", FileNameProblem::kDeviceName},
        {L"NUL", FileNameProblem::kDeviceName},
        {L"CONIN$.stl", FileNameProblem::kDeviceName},
        {L"conout$.stl", FileNameProblem::kDeviceName},
        {L"COM1.stl", FileNameProblem::kDeviceName},
        {L"com9.stl", FileNameProblem::kDeviceName},
        {L"COM0.stl", FileNameProblem::kDeviceName},
        {L"LPT1.stl", FileNameProblem::kDeviceName},
        {L"lpt9.tar.stl", FileNameProblem::kDeviceName},
        {L"COM\u00B9.stl", FileNameProblem::kDeviceName},
        {L"LPT\u00B3.stl", FileNameProblem::kDeviceName},
        {L"Console.stl", FileNameProblem::kNone},
        {L"NULL.stl", FileNameProblem::kNone},
        {L"COM10.stl", FileNameProblem::kNone},
        {L"COM.stl", FileNameProblem::kNone},
        {L"LPTX.stl", FileNameProblem::kNone},
        {L"Base.NUL.stl", FileNameProblem::kNone},
        {L"My NUL.stl", FileNameProblem::kNone},
        {L"a;b.stl", FileNameProblem::kListSeparator},
        {L"Head@0xb70000.stl", FileNameProblem::kListSeparator},
        {L"@.stl", FileNameProblem::kListSeparator},
        {L"a|b;c.stl", FileNameProblem::kRefusedCharacter},
        {L"Spindle Housing.stl", FileNameProblem::kNone},
    };
    // IsUsableFileName must accept exactly the names for which CheckFileName finds no problem.
    for (const FileNameCase& c : cases) {
        EXPECT_EQ(CheckFileName(c.name), c.problem) << testing::PrintToString(c.name);
        EXPECT_EQ(IsUsableFileName(c.name), c.problem == FileNameProblem::kNone) << testing::PrintToString(c.name);
    }
}

TEST(PickerRules, OutputFolderMustBeAFullPathWithItsSeparator)
{
    for (const std::wstring folder : {L"C:\\Temp\\Rigsmith\\", L"c:/temp/", L"\\\\server\\share\\",
                                      L"\\\\?\\C:\\Temp\\"}) {
        EXPECT_TRUE(IsUsableOutputFolder(folder)) << testing::PrintToString(folder);
    }
    for (const std::wstring folder : {L"", L"Rigsmith\\", L"\\Temp\\", L"C:Temp\\", L"C:\\Temp", L"C:",
                                      L"C:\\T;2\\", L"1:\\Temp\\"}) {
        EXPECT_FALSE(IsUsableOutputFolder(folder)) << testing::PrintToString(folder);
    }
}

} // namespace
