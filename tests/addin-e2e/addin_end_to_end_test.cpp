// The add-in in the stand-in host, end to end: the host loads it, its command
// starts the editor host program with the scripted stand-in editor, and the
// editor's geometry requests are answered by the picker in the host process,
// driven from here as the user would.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/install_location.h"
#include "common/path_probe.h"
#include "common/text_encoding.h"
#include "common/unique_handle.h"
#include "framewright_environment.h"
#include "framewright_log_format.h"
#include "resources/addin_resource.h"
#include "tests/addin-e2e/addin_in_host_fixture.h"
#include "tests/support/build_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/process_snapshot.h"
#include "tests/support/remote_list_view.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_registry_key.h"
#include "tests/support/wait_until.h"
#include "tests/support/window_driver.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFixtureGuid[] = "98D535BF-08F5-4438-BF8B-3A691CF48618";  // the generic mill's fixture

// One solid per file, so that admesh can check each generated file as one part.
constexpr char kDrawing[] = R"({
  "units": "mm",
  "colourTable": {"3": "#FF0000", "5": "#FFFF00", "9": "#FF8000", "12": "#00FF00"},
  "levels": [
    {"number": 1, "name": "Frame"},
    {"number": 2, "name": "Torla"},
    {"number": 3, "name": "Sketch"},
    {"number": 4, "name": "Quill"}
  ],
  "entities": [
    {"number": 1, "type": "solid", "level": 1, "colour": 3,
     "shape": {"box": {"corner": [0, 0, 0], "size": [400, 300, 40]}}},
    {"number": 2, "type": "solid", "level": 2, "colour": 5,
     "shape": {"box": {"corner": [-100, -100, -20], "size": [600, 500, 20]}}},
    {"number": 3, "type": "line", "level": 3, "colour": 5},
    {"number": 4, "type": "imported solid", "level": 4, "colour": 12,
     "shape": {"cylinder": {"base": [200, 150, 160], "radius": 30, "height": 200}}},
    {"number": 5, "type": "solid", "level": 3, "colour": 9,
     "shape": {"cylinder": {"base": [60, 60, 40], "radius": 25, "height": 50}}}
  ]
})";

struct Release {
    int release;
    int version;
    friend void PrintTo(const Release& r, std::ostream* os) { *os << r.release; }
};

// The host with the add-in, an editor host program it starts and a scripted
// editor that asks for geometry and assigns it to the generic mill's fixture;
// release 2027 unless a test says otherwise.
class AddinInHost : public AddinInHostTest {
protected:
    AddinInHost() : AddinInHostTest(L"machine_shop.json", kDrawing) {}

    void SetUp() override
    {
        machineDirectory_ = scratch_.MakeFolder(L"Roaming\\Torla Pelora\\Rigsmith") + L"\\";
        WriteScript("request-geometry\nassign-geometry\t" + WideToUtf8(MillDocument()) + "\t" + kFixtureGuid +
                    "\nclose\n");
        scratch_.WriteFile(L"picks.txt", "5\n");
        fs::remove_all(StlCopyFolder());
    }

    [[nodiscard]] std::wstring MillDocument() const { return machineDirectory_ + L"Generic 3-Axis Mill.mcfg"; }
    [[nodiscard]] std::wstring MillFolder() const { return machineDirectory_ + L"Generic 3-Axis Mill\\"; }
    [[nodiscard]] std::wstring WorkFolder() const { return temp_ + L"\\Rigsmith\\"; }
    [[nodiscard]] fs::path StlCopyFolder() const
    {
        return BuildTreeFile("addin-e2e-stl/" + std::to_string(release_.release));
    }

    void StartHost() { AddinInHostTest::StartHost(release_.release); }

    [[nodiscard]] HWND WaitForPicker() const
    {
        return WaitForWindow(L"STL picker", host_->Id(), kStepTimeoutMs, L"#32770");
    }

    // The text of a message box the picker shows, if any (for failure messages).
    static std::wstring PickerMessage(HWND picker)
    {
        const HWND box = WaitForOwnedDialog(picker, 0);
        return box != nullptr ? MessageBoxText(box) : L"(none)";
    }

    std::wstring machineDirectory_;
    ScopedEnvironmentVariable picksVariable_{L"STANDIN_HOST_PICKS", scratch_ / L"picks.txt"};
    Release release_{2027, 2900};
};

class AddinEndToEnd : public AddinInHost, public testing::WithParamInterface<Release> {
protected:
    void SetUp() override
    {
        release_ = GetParam();
        AddinInHost::SetUp();
    }
};

TEST_P(AddinEndToEnd, GeometryFromTheHostReachesTheEditorAndTheEditorCanBeRunAgain)
{
    const auto [release, version] = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartHost());
    const std::string versionText = std::to_string(version);
    EXPECT_EQ(HostLogCount("m_version(" + versionText + ") answered " + versionText + ": accepted"), 1u);

    // The command starts the editor host program, whose editor asks for geometry at once.
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    const UniqueHandle firstRun = OpenEditorProcess();
    ASSERT_TRUE(firstRun);
    const HWND picker = WaitForPicker();
    ASSERT_NE(picker, nullptr) << "the picker did not appear";

    // A second command while the editor runs starts nothing.
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    EXPECT_EQ(EditorProcesses().size(), 1u);

    // The user ticks Frame and Quill, selects the clamp and names it, and picks an STL file.
    const RemoteListView levels(::GetDlgItem(picker, IDC_LEVEL_LIST));
    ASSERT_TRUE(levels.IsUsable());
    ASSERT_EQ(levels.RowCount(), 3);
    EXPECT_EQ(levels.CellText(0, 2), L"Frame");
    EXPECT_EQ(levels.CellText(1, 1), L"3");
    EXPECT_EQ(levels.CellText(2, 2), L"Quill");
    ASSERT_TRUE(levels.SetChecked(0, true));
    ASSERT_TRUE(levels.SetChecked(2, true));
    EXPECT_TRUE(levels.IsChecked(2));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(picker, IDC_TOLERANCE)));
    PressButton(picker, IDC_SELECT);
    ASSERT_TRUE(WaitUntil([&] { return WindowText(::GetDlgItem(picker, IDC_SELECTION_COUNT)) == L"1 entities selected"; }));
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(picker) != FALSE; }));
    ASSERT_TRUE(SetControlText(::GetDlgItem(picker, IDC_SELECTION_NAME), L"Clamp"));
    const std::wstring bar = DistFile("Generic Machines/Generic 2-Axis Lathe/bar.stl").make_preferred().wstring();
    ASSERT_TRUE(SetControlText(::GetDlgItem(picker, IDC_STL_BROWSE), bar));
    PressButton(picker, IDOK);

    // The editor assigns the answer to the mill's fixture and closes.
    ASSERT_EQ(WaitForExit(firstRun), std::optional<DWORD>(0)) << "message: " << testing::PrintToString(PickerMessage(picker));
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(picker); }));
    const auto log = EditorLog();
    const auto runs = All(log, "RunFramewright");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->Field("machineDirectory"), std::optional<std::string>(WideToUtf8(machineDirectory_)));
    EXPECT_EQ(runs[0]->Field("defaultUnit"), std::optional<std::string>("0"));
    const auto answers = All(log, "GeometryCallback");
    ASSERT_EQ(answers.size(), 1u);
    const std::string work = WideToUtf8(WorkFolder());
    EXPECT_EQ(answers[0]->Field("text"), std::optional<std::string>(work + "Clamp.stl@0xb75c00;" + work +
                                                                    "Frame.stl@0xb70000;" + work +
                                                                    "Quill.stl@0x00b700;" + WideToUtf8(bar)));
    const auto assignments = All(log, "AssignGeometry");
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0]->Field("result"), std::optional<std::string>("ok")) << assignments[0]->Field("message").value_or("");
    EXPECT_EQ(assignments[0]->Field("files"), std::optional<std::string>("Clamp.stl;Frame.stl;Quill.stl;bar.stl"));
    EXPECT_FALSE(PathExists(WorkFolder())) << "the work folder is removed at the end of the run";
    fs::create_directories(StlCopyFolder());
    for (const wchar_t* name : {L"Clamp.stl", L"Frame.stl", L"Quill.stl"}) {
        const fs::path file = MillFolder() + name;
        EXPECT_TRUE(IsExistingRegularFile(file.wstring())) << file;
        std::error_code error;
        fs::copy_file(file, StlCopyFolder() / name, fs::copy_options::overwrite_existing, error);
    }
    EXPECT_EQ(ReadFileBytes(MillFolder() + L"bar.stl"), ReadFileBytes(bar));

    // After the editor has closed, the command starts it again; its request
    // reaches the same add-in, which shows a fresh picker. The user cancels.
    WriteScript("request-geometry\nclose\n");
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    const UniqueHandle secondRun = OpenEditorProcess();
    ASSERT_TRUE(secondRun);
    const HWND secondPicker = WaitForPicker();
    ASSERT_NE(secondPicker, nullptr);
    EXPECT_FALSE(::IsWindow(picker)) << "the picker of the first run is gone";
    EXPECT_EQ(RemoteListView(::GetDlgItem(secondPicker, IDC_LEVEL_LIST)).RowCount(), 3);
    PressButton(secondPicker, IDCANCEL);
    ASSERT_EQ(WaitForExit(secondRun), std::optional<DWORD>(0));
    const auto secondLog = EditorLog();
    const auto secondRuns = All(secondLog, "RunFramewright");
    ASSERT_EQ(secondRuns.size(), 2u);
    EXPECT_EQ(secondRuns[1]->Field("machineDirectory"), runs[0]->Field("machineDirectory"));
    const auto secondAnswers = All(secondLog, "GeometryCallback");
    ASSERT_EQ(secondAnswers.size(), 2u);
    EXPECT_EQ(secondAnswers[1]->Field("text"), std::optional<std::string>(""));
    EXPECT_FALSE(PathExists(WorkFolder()));

    ::PostMessageW(hostWindow_, WM_CLOSE, 0, 0);
    EXPECT_EQ(host_->WaitForExit(kStepTimeoutMs), std::optional<DWORD>(0));
    EXPECT_EQ(HostLogCount("command: m_main returned 0"), 3u);
}

INSTANTIATE_TEST_SUITE_P(Releases, AddinEndToEnd,
                         testing::Values(Release{2027, 2900}, Release{2023, 2500}),
                         [](const auto& info) { return std::to_string(info.param.release); });


// The picker's handling of a request when the user does more than once what
// ends it, when the editor host program that asked goes away, and on a
// drawing with thousands of levels.
class PickerInHost : public AddinInHost {
protected:
    // The answers the editor got, in order.
    [[nodiscard]] std::vector<std::string> Answers() const
    {
        std::vector<std::string> texts;
        const auto log = EditorLog();
        for (const auto* record : All(log, "GeometryCallback")) {
            texts.push_back(record->Field("text").value_or("(no text)"));
        }
        return texts;
    }

    bool WaitForAnswers(std::size_t count) const
    {
        return WaitUntil([&] { return Answers().size() >= count; });
    }

    // The picker is shown for a request and takes input.
    [[nodiscard]] HWND WaitForOpenPicker() const
    {
        const HWND picker = WaitForPicker();
        if (picker == nullptr || !WaitUntil([&] { return ::IsWindowEnabled(picker) != FALSE; })) {
            return nullptr;
        }
        return picker;
    }

    // Starts the host and a run of the editor host program whose editor asks
    // for geometry once, and waits until the picker takes input for it.
    void OpenOneRequest(UniqueHandle& run, HWND& picker)
    {
        WriteScript("request-geometry\nclose\n");
        ASSERT_NO_FATAL_FAILURE(StartHost());
        ASSERT_NO_FATAL_FAILURE(RunCommand());
        run = OpenEditorProcess();
        picker = WaitForOpenPicker();
        ASSERT_NE(picker, nullptr);
    }

    // No message box of the picker shows up within a while.
    static bool NoMessageFrom(HWND picker) { return WaitForOwnedDialog(picker, 1000) == nullptr; }
};

TEST_F(PickerInHost, OkPressedTwiceInARowGivesOneAnswer)
{
    UniqueHandle run;
    HWND picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOneRequest(run, picker));
    ASSERT_TRUE(RemoteListView(::GetDlgItem(picker, IDC_LEVEL_LIST)).SetChecked(0, true));
    PressButton(picker, IDOK);
    PressButton(picker, IDOK);
    ASSERT_EQ(WaitForExit(run), std::optional<DWORD>(0)) << "message: " << testing::PrintToString(PickerMessage(picker));
    EXPECT_EQ(Answers(), std::vector<std::string>{WideToUtf8(WorkFolder()) + "Frame.stl@0xb70000"});
    // The second OK came with no request open: it asks nothing and shows nothing.
    EXPECT_TRUE(NoMessageFrom(picker));
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(picker); }));
}

TEST_F(PickerInHost, CancelThenOkGivesAnEmptyAnswerAndWritesNothing)
{
    UniqueHandle run;
    HWND picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOneRequest(run, picker));
    ASSERT_TRUE(RemoteListView(::GetDlgItem(picker, IDC_LEVEL_LIST)).SetChecked(2, true));
    PressButton(picker, IDCANCEL);
    PressButton(picker, IDOK);
    ASSERT_EQ(WaitForExit(run), std::optional<DWORD>(0));
    EXPECT_EQ(Answers(), std::vector<std::string>{""});
    EXPECT_TRUE(NoMessageFrom(picker));
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(picker); }));
}

// The editor host program ends while its request is open in the picker (it
// crashed, or the user ended it). The next start of the program ends that
// request, which nobody waits for any more: the old picker goes away instead
// of holding the channel for ever, and the new run ends normally.
TEST_F(PickerInHost, ARunThatEndsWhileThePickerWaitsHasItsRequestEndedByTheNextStart)
{
    UniqueHandle firstRun;
    HWND firstPicker = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOneRequest(firstRun, firstPicker));
    TerminateProcesses(EditorProcesses());
    ASSERT_TRUE(WaitForExit(firstRun).has_value());

    WriteScript("close\n");
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(firstPicker); })) << "the first run's picker still serves it";
    EXPECT_TRUE(WaitUntil([&] { return EditorProcesses().empty(); })) << "the second run did not end";
    EXPECT_EQ(All(EditorLog(), "RunFramewright").size(), 2u);
    EXPECT_TRUE(Answers().empty());
}

// A drawing with one box on each of the levels named.
std::string DrawingWithLevels(const std::vector<std::string>& names)
{
    std::string levels;
    std::string entities;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string separator = i == 0 ? "" : ",";
        levels += separator + R"({"number": )" + n + R"(, "name": ")" + names[i] + "\"}";
        entities += separator + R"({"number": )" + n + R"(, "type": "solid", "level": )" + n +
                    R"(, "colour": 3, "shape": {"box": {"corner": [0, 0, 0], "size": [10, 10, 10]}}})";
    }
    return R"({"units": "mm", "colourTable": {"3": "#FF0000"}, "levels": [)" + levels + R"(], "entities": [)" +
           entities + "]}";
}

// The files in a folder, by name.
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(folder), error)) {
        names.push_back(entry.path().filename().wstring());
    }
    return names;
}

// Levels whose names Windows reads as devices, or that hold the separators of
// the answer, are refused by name before anything is written; the picker stays
// open and answers the user's next choice.
TEST_F(PickerInHost, LevelsNamedAsDevicesOrHoldingTheAnswersSeparatorsAreRefusedByName)
{
    scratch_.WriteFile(L"machine_shop.json", DrawingWithLevels({"NUL", "Base;Top", "Head@0xb70000", "Frame"}));
    UniqueHandle run;
    HWND picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOneRequest(run, picker));
    const RemoteListView list(::GetDlgItem(picker, IDC_LEVEL_LIST));
    ASSERT_EQ(list.RowCount(), 4);
    for (int row : {0, 1, 2}) {
        ASSERT_TRUE(list.SetChecked(row, true)) << row;
    }
    PressButton(picker, IDOK);
    const HWND box = WaitForOwnedDialog(picker, kStepTimeoutMs);
    ASSERT_NE(box, nullptr) << "the picker said nothing";
    EXPECT_EQ(MessageBoxText(box),
              L"Some of the chosen geometry could not be written as STL:"
              L"\n  Level 1 \"NUL\": Windows keeps the name for a device (such as CON, PRN, AUX, NUL, COM1 or LPT1)"
              L"\n  Level 2 \"Base;Top\": the name holds \";\" or \"@\", which separate the files and colours "
              L"handed to the editor"
              L"\n  Level 3 \"Head@0xb70000\": the name holds \";\" or \"@\", which separate the files and colours "
              L"handed to the editor"
              L"\n\nPlease change your choice and press OK again.");
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitUntilGone(box));
    EXPECT_TRUE(FilesIn(WorkFolder()).empty()) << "nothing was written";
    EXPECT_TRUE(::IsWindowVisible(picker)) << "the picker stays open";

    for (int row : {0, 1, 2}) {
        ASSERT_TRUE(list.SetChecked(row, false)) << row;
    }
    ASSERT_TRUE(list.SetChecked(3, true));
    PressButton(picker, IDOK);
    ASSERT_EQ(WaitForExit(run), std::optional<DWORD>(0)) << "message: " << testing::PrintToString(PickerMessage(picker));
    EXPECT_EQ(Answers(), std::vector<std::string>{WideToUtf8(WorkFolder()) + "Frame.stl@0xb70000"});
}

// Without a work folder the editor host program warns at its start, and the
// picker makes no file from levels or selections, rather than writing them
// into the host's current folder where nobody chose to have them.
TEST_F(PickerInHost, WithoutAWorkFolderNoFileIsMadeAndTheUserIsToldWhy)
{
    const std::wstring missing = scratch_ / L"NoSuchFolder";
    ScopedEnvironmentVariable temp(L"TEMP", missing);
    ScopedEnvironmentVariable tmp(L"TMP", missing);
    WriteScript("request-geometry\nclose\n");
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    const UniqueHandle run = OpenEditorProcess();
    ASSERT_TRUE(run);
    const HWND warning = WaitForWindow(L"Torla Rigsmith", ::GetProcessId(run.Get()), kStepTimeoutMs, L"#32770");
    ASSERT_NE(warning, nullptr) << "the editor host program gave no warning";
    const std::wstring text = MessageBoxText(warning);
    EXPECT_EQ(text.rfind(L"Torla Rigsmith could not create its work folder in the temporary folder: cannot create \"" +
                             missing + L"\\Rigsmith\": ",
                         0),
              0u)
        << testing::PrintToString(text);
    EXPECT_NE(text.find(L"STL files cannot be made from Mastercam's levels or selections in this session"),
              std::wstring::npos)
        << testing::PrintToString(text);
    PressButton(warning, IDOK);

    const HWND picker = WaitForOpenPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(RemoteListView(::GetDlgItem(picker, IDC_LEVEL_LIST)).SetChecked(0, true));
    PressButton(picker, IDOK);
    const HWND box = WaitForOwnedDialog(picker, kStepTimeoutMs);
    ASSERT_NE(box, nullptr) << "the picker said nothing";
    EXPECT_EQ(MessageBoxText(box),
              L"STL files cannot be made from levels or a selection in this session: the Torla Rigsmith editor has "
              L"not given a folder for them. Please choose an existing STL file instead, or close the editor and "
              L"start it again from Mastercam.");
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitUntilGone(box));
    PressButton(picker, IDCANCEL);
    ASSERT_EQ(WaitForExit(run), std::optional<DWORD>(0));
    EXPECT_EQ(Answers(), std::vector<std::string>{""});
    EXPECT_TRUE(FilesIn(hostFolder_).empty()) << "nothing landed in the host's current folder";
}

// When the host cannot make the picker's window, the editor's request is
// served by the editor host program's own file dialog; it is not answered as
// if the user had cancelled.
TEST_F(PickerInHost, WhenThePickerCannotBeMadeTheEditorHostProgramsOwnDialogServes)
{
    WriteScript("request-geometry\nclose\n");
    ASSERT_NO_FATAL_FAILURE(
        AddinInHostTest::StartHost(2027, BuildTreeFile("addin-picker-refused/TorlaRigsmith.dll").wstring()));
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    const UniqueHandle run = OpenEditorProcess();
    ASSERT_TRUE(run);
    const HWND open = WaitForWindow(L"Open", ::GetProcessId(run.Get()), kStepTimeoutMs, L"#32770");
    ASSERT_NE(open, nullptr) << "the editor host program's own file dialog did not open";
    EXPECT_EQ(WaitForWindow(L"STL picker", host_->Id(), 0, L"#32770"), nullptr) << "the host showed a picker after all";

    const std::wstring bar = DistFile("Generic Machines/Generic 2-Axis Lathe/bar.stl").make_preferred().wstring();
    HWND name = ::GetDlgItem(open, 0x47C);
    if (name == nullptr) {
        name = ::GetDlgItem(open, 0x480);
    }
    ASSERT_TRUE(SetControlText(name, bar));
    PressButton(open, IDOK);
    ASSERT_EQ(WaitForExit(run), std::optional<DWORD>(0));
    EXPECT_EQ(Answers(), std::vector<std::string>{WideToUtf8(bar)});
}

TEST_F(PickerInHost, ADrawingWithThousandsOfLevelsIsAnsweredAtTheFirstOk)
{
    constexpr int kLevels = 5000;
    std::vector<std::string> names;
    for (int i = 1; i <= kLevels; ++i) {
        names.push_back("Level " + std::to_string(i));
    }
    scratch_.WriteFile(L"machine_shop.json", DrawingWithLevels(names));
    UniqueHandle run;
    HWND picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOneRequest(run, picker));
    const RemoteListView list(::GetDlgItem(picker, IDC_LEVEL_LIST));
    ASSERT_EQ(list.RowCount(), kLevels);
    EXPECT_EQ(list.CellText(kLevels - 1, 2), L"Level 5000");
    ASSERT_TRUE(list.SetChecked(kLevels - 1, true));
    ASSERT_TRUE(list.SetChecked(0, true));
    PressButton(picker, IDOK);
    ASSERT_EQ(WaitForExit(run), std::optional<DWORD>(0)) << "message: " << testing::PrintToString(PickerMessage(picker));
    const std::string work = WideToUtf8(WorkFolder());
    EXPECT_EQ(Answers(), std::vector<std::string>{work + "Level 1.stl@0xb70000;" + work + "Level 5000.stl@0xb70000"});
}

} // namespace
