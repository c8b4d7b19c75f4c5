/*
 * Drives the export dialog through its real window and checks what it shows and what it writes.
 * Each test writes a sample machine into a portable scratch folder and builds an ExportDialog over
 * its UTF-8 path. It runs the dialog with RunExportDialog, whose callback works the controls
 * through ExportDialogDriver while the dialog is open, and checks the results after it returns.
 * The fixture points APPDATA at a scratch Roaming folder, so whether MachineCfg exists there
 * decides if the install target is offered. ExportAnswering presses OK and answers the message
 * boxes that follow, and two parameterized suites cover the warnings that keep the dialog open and
 * the failures that close it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>
#include <string>
#include <thread>

#include "common/text_encoding.h"
#include "common/ui/browse_edit.h"
#include "machine/json_document.h"
#include "resources/wrapper_resource.h"
#include "tests/export/export_test_support.h"
#include "tests/export/sample_machine.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_driver.h"
#include "tests/wrapper/export_dialog/dialog_test_machines.h"
#include "tests/wrapper/export_dialog/export_dialog_driver.h"
#include "wrapper/export_dialog/export_dialog.h"

namespace {

namespace fs = std::filesystem;

// Members initialize in declaration order, and the later ones depend on it: scratch_ must exist
// before roaming_ and machine_ use it, and APPDATA is redirected before any test body constructs a
// dialog.
class ExportDialogTest : public testing::Test {
protected:
    PortableScratchFolder scratch_;
    // Only a path here; the Roaming folder is not created until a test writes under it or calls
    // MakeSimulatorFolder.
    std::wstring roaming_ = scratch_.Path("Roaming");
    // Keeps the dialog's look for the simulator folder inside the scratch tree instead of the real
    // user profile.
    ScopedEnvironmentVariable appData_{L"APPDATA", roaming_};
    // The sample machine with geometry that the check before an export accepts.
    std::wstring machine_ = [this] {
        std::wstring document = WriteSampleMachine(scratch_);
        // Writing the part file under the machine's parts folder is what supplies the geometry the
        // check accepts.
        scratch_.Write("machines/Mill/parts/base.stl", kOneFacetStl);
        return document;
    }();
    // ExportDialog takes the document path as UTF-8, so the wide path is converted once here for
    // every test.
    std::string machineUtf8_ = WideToUtf8(machine_);

    // Creating this folder before the dialog is built is what raises the offered targets from one
    // to two in the first two tests.
    void MakeSimulatorFolder() const { fs::create_directories(fs::path(roaming_) / L"Torla Pelora" / L"MachineCfg"); }
    // Absolute path of a scratch file, in the wide form the path fields take.
    std::wstring Out(const std::string& relative) const { return scratch_.Path(relative); }
};

// With no MachineCfg folder under APPDATA, only the bundle target exists, at index 0, and all of
// its fields show; the progress bar and the phase text stay hidden until OK starts an export.
TEST_F(ExportDialogTest, WithoutTheSimulatorOnlyTheBundleIsOffered)
{
    ExportDialog dialog(TestResources(), machineUtf8_);
    RunExportDialog(dialog, [](ExportDialogDriver& d) {
        EXPECT_EQ(d.TargetCount(), 1);
        EXPECT_EQ(d.SelectedTarget(), 0);
        EXPECT_TRUE(d.Visible(IDC_EXPORT_BUNDLE_PATH));
        EXPECT_TRUE(d.Visible(IDC_EXPORT_SAVE_AS_LABEL));
        EXPECT_TRUE(d.Visible(IDC_EXPORT_POST_PATH));
        EXPECT_FALSE(d.Visible(IDC_EXPORT_PROGRESS)) << "until an export runs";
        EXPECT_FALSE(d.Visible(IDC_EXPORT_PHASE));
        EXPECT_EQ(d.Text(IDC_EXPORT_DESCRIPTION),
                  L"Create a bundle file that can be installed in Torla Pelora on any PC.\r\n"
                  L"Torla Pelora Setup -> Machine Installer -> Custom Machine.");
    });
}

// With the folder present, the install target is added at index 1 and preselected; switching
// targets shows or hides the bundle path and its label, while the post path stays in both.
TEST_F(ExportDialogTest, WithTheSimulatorInstallingIsChosenAndTargetsSwitchTheFields)
{
    MakeSimulatorFolder();
    ExportDialog dialog(TestResources(), machineUtf8_);
    RunExportDialog(dialog, [](ExportDialogDriver& d) {
        EXPECT_EQ(d.TargetCount(), 2);
        EXPECT_EQ(d.SelectedTarget(), 1);
        EXPECT_FALSE(d.Visible(IDC_EXPORT_BUNDLE_PATH));
        EXPECT_FALSE(d.Visible(IDC_EXPORT_SAVE_AS_LABEL));
        EXPECT_TRUE(d.Visible(IDC_EXPORT_POST_LABEL));
        EXPECT_EQ(d.Text(IDC_EXPORT_DESCRIPTION), L"Install this machine directly in Torla Pelora on this PC.");

        d.SelectTarget(0);
        EXPECT_TRUE(d.Visible(IDC_EXPORT_BUNDLE_PATH));
        EXPECT_TRUE(d.Visible(IDC_EXPORT_SAVE_AS_LABEL));
        d.SelectTarget(1);
        EXPECT_FALSE(d.Visible(IDC_EXPORT_BUNDLE_PATH));
    });
}

// One case of a check that refuses OK: an empty output or post string leaves that field empty, and
// message is the exact warning expected.
struct WarningCase {
    const char* name;
    bool simulator;
    std::string output;
    std::string post;
    std::wstring message;
    // Printing only the name keeps gtest from dumping the struct's bytes in its output.
    friend void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }
};

class ExportWarningTest : public ExportDialogTest, public testing::WithParamInterface<WarningCase> {};

TEST_P(ExportWarningTest, WarnsAndStaysOpenWithoutWriting)
{
    if (GetParam().simulator) {
        MakeSimulatorFolder();
    }
    ExportDialog dialog(TestResources(), machineUtf8_);
    bool stillOpen = false;
    ShownMessage shown;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        // Out("") would give the scratch folder itself, so an empty case string must map to an
        // empty field instead.
        d.SetText(IDC_EXPORT_BUNDLE_PATH, GetParam().output.empty() ? L"" : Out(GetParam().output));
        d.SetText(IDC_EXPORT_POST_PATH, GetParam().post.empty() ? L"" : Out(GetParam().post));
        shown = d.PressOkAndReadMessage();
        // Once OK's handler has returned, the dialog either closed or stays.
        stillOpen = WaitUntilIdle(d.dialog) && ::IsWindowVisible(d.dialog) != FALSE;
    });
    EXPECT_EQ(shown.text, GetParam().message);
    EXPECT_TRUE(shown.icon) << "a warning carries its icon";
    EXPECT_TRUE(stillOpen);
    // Neither the bundle's out folder nor an installed machine folder may appear, whichever target
    // was active.
    EXPECT_FALSE(scratch_.Exists("out"));
    EXPECT_FALSE(scratch_.Exists("Roaming/Torla Pelora/MachineCfg/Mill"));
}

// The second case pairs a missing post with an empty output and expects the post warning, so the
// post is checked first; the third shows that the same check blocks the install target, which
// needs no output path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportWarningTest,
    testing::Values(
        WarningCase{"EmptyOutputForTheBundle", false, "", "", L"Please select an output file."},
        WarningCase{"MissingPostComesBeforeTheEmptyOutput", false, "", "posts/none.pst",
                    L"A path to an external post was provided, but the file cannot be found."},
        WarningCase{"MissingPostBlocksInstalling", true, "", "posts/none.pst",
                    L"A path to an external post was provided, but the file cannot be found."}),
    [](const auto& info) { return std::string(info.param.name); });

// A clean machine: OK exports at once, with no question before.
TEST_F(ExportDialogTest, BundleIsWrittenWithTheDialogsGuidAfterAWarning)
{
    // The post file exists, so it is packed; the bundle names it by its file name only, as the
    // entry check below shows.
    scratch_.Write("posts/mill3x.pst", "post processor");
    ExportDialog dialog(TestResources(), machineUtf8_);
    ShownMessage warning;
    ShownMessage result;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        // The first OK with an empty output only warns and leaves the dialog open, so the same
        // window is filled in and OK is pressed again.
        warning = d.PressOkAndReadMessage();  // no output yet
        d.SetText(IDC_EXPORT_BUNDLE_PATH, Out("out/Mill.TorlaSimBundle"));
        d.SetText(IDC_EXPORT_POST_PATH, Out("posts/mill3x.pst"));
        result = d.PressOkAndReadMessage();
    });
    EXPECT_EQ(warning.text, L"Please select an output file.");
    EXPECT_EQ(result.text, L"Success!");
    EXPECT_TRUE(result.icon);

    ASSERT_TRUE(scratch_.Exists("out/Mill.TorlaSimBundle"));
    const std::string bundle = scratch_.Read("out/Mill.TorlaSimBundle");
    // The bundle is a signed container; one of its entries is itself a signed container for the
    // machine, opened again to reach its config.json.
    const auto entries = OpenSignedFile(ToBytes(bundle));
    ASSERT_EQ(entries.count("Mill.TorlaSim"), 1u);
    EXPECT_EQ(entries.at("mill3x.pst"), "post processor");
    const auto machine = OpenSignedFile(ToBytes(entries.at("Mill.TorlaSim")));
    const auto document = ParseJsonDocument(ToBytes(machine.at("config.json")));
    ASSERT_TRUE(document);
    // The header GUID of the exported document must equal the one this dialog generated, compared
    // as UTF-8.
    EXPECT_EQ((*document)["MachineDefinition"]["Header"]["GUID"].asString(), WideToUtf8(dialog.ExportGuid()));

    // A second dialog over the same document shows that the GUID is made per dialog: 36
    // characters, the hyphenated GUID form, and different from the first.
    ExportDialog again(TestResources(), machineUtf8_);
    RunExportDialog(again, [](ExportDialogDriver&) {});
    EXPECT_EQ(again.ExportGuid().size(), 36u);
    EXPECT_NE(again.ExportGuid(), dialog.ExportGuid()) << "each opening makes its own GUID";
}

// With the simulator folder present, the install target is preselected, so OK with untouched
// fields installs both machine files into MachineCfg\Mill.
TEST_F(ExportDialogTest, InstalledMachineLandsInTheSimulatorsFolder)
{
    MakeSimulatorFolder();
    ExportDialog dialog(TestResources(), machineUtf8_);
    ShownMessage result;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) { result = d.PressOkAndReadMessage(); });
    EXPECT_EQ(result.text, L"Success!");
    EXPECT_TRUE(scratch_.Exists("Roaming/Torla Pelora/MachineCfg/Mill/Mill.TorlaSim"));
    EXPECT_TRUE(scratch_.Exists("Roaming/Torla Pelora/MachineCfg/Mill/Mill.TorlaSimCfg"));
}

// Presses OK and answers every message until one that is not a question:
// Yes to a warning about the machine. Returns that last message.
ShownMessage ExportAnswering(ExportDialogDriver& d, int answer, std::vector<ShownMessage>* questions = nullptr)
{
    // Each pass waits up to kExportPatienceMs for the next message box; a null handle ends the
    // loop and counts as a failure below.
    PressButton(d.dialog, IDOK);
    while (HWND box = d.WaitForMessage(kExportPatienceMs)) {
        const bool question = ReadMessageBox(box).question;
        // Questions get the chosen answer; any other box is closed with OK.
        ShownMessage shown = ExportDialogDriver::Answer(box, question ? answer : IDOK);
        // A message that is not a question is the outcome of the export, so it is returned as the
        // result.
        if (!question) {
            return shown;
        }
        if (questions != nullptr) {
            questions->push_back(shown);
        }
        // After any answer but Yes no further box is expected, as the No case of the geometry test
        // shows, so the question itself is returned instead of waiting out the patience.
        if (answer != IDYES) {
            return shown;
        }
    }
    // Reached only when no box appeared in time, even right after OK.
    ADD_FAILURE() << "no message after OK";
    return {};
}

// One way to make an export fail after OK: arrange breaks an input with the dialog already open,
// and named is text that the reason line must contain.
struct FailureCase {
    const char* name;
    bool simulator;
    // Prepares the failure, with the dialog open.
    std::function<void(const PortableScratchFolder&, const std::wstring& roaming)> arrange;
    // What the reason names.
    std::wstring named;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ExportFailureTest : public ExportDialogTest, public testing::WithParamInterface<FailureCase> {};

// A failed export shows a fixed first line and a reason sentence, without an icon, then closes the
// dialog and leaves no output for either target.
TEST_P(ExportFailureTest, FailureShowsItsReasonUnderTheFirstLineWithoutAnIconAndCloses)
{
    if (GetParam().simulator) {
        MakeSimulatorFolder();
    }
    ExportDialog dialog(TestResources(), machineUtf8_);
    ShownMessage result;
    bool closed = false;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        // Only the bundle target has an output field to fill; with the simulator folder the
        // install target is preselected and that field is hidden.
        if (!GetParam().simulator) {
            d.SetText(IDC_EXPORT_BUNDLE_PATH, Out("out/Mill.TorlaSimBundle"));
        }
        // The input is broken only now, after the dialog has opened with intact inputs, so the
        // failure must come from pressing OK.
        GetParam().arrange(scratch_, roaming_);
        // Yes lets the export pass any question about the machine and reach the failure.
        result = ExportAnswering(d, IDYES);
        closed = d.WaitUntilClosed();
    });
    const std::vector<std::wstring> lines = result.Lines();
    ASSERT_EQ(lines.size(), 2u) << WideToUtf8(result.text);
    EXPECT_EQ(lines[0], L"Something went wrong!");
    EXPECT_NE(lines[1].find(GetParam().named), std::wstring::npos) << WideToUtf8(lines[1]);
    EXPECT_EQ(lines[1].back(), L'.') << "the reason is a sentence";
    EXPECT_FALSE(result.icon);
    EXPECT_TRUE(closed);
    // is_regular_file rather than Exists, because in the OutputIsAFolder case this path is a
    // folder the test made; the next line checks that nothing was written inside it either.
    EXPECT_FALSE(fs::is_regular_file(fs::path(Out("out/Mill.TorlaSimBundle"))));
    EXPECT_FALSE(scratch_.Exists("out/Mill.TorlaSimBundle/Mill.TorlaSimBundle"));
    EXPECT_FALSE(scratch_.Exists("Roaming/Torla Pelora/MachineCfg/Mill"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailureTest,
    testing::Values(
        FailureCase{"UserConfigurationMissing", false,
                    [](const PortableScratchFolder& scratch, const std::wstring&) {
                        // The machine's config.json is removed, and the reason must name that
                        // file.
                        fs::remove(fs::path(scratch.Path("machines/Mill/config.json")));
                    },
                    L"config.json"},
        FailureCase{"DocumentNotJson", false,
                    [](const PortableScratchFolder& scratch, const std::wstring&) {
                        // The document is overwritten with JSON cut off after its first key, so
                        // parsing fails.
                        scratch.Write("machines/Mill.mcfg", "{ \"MachineDefinition\": ");
                    },
                    L"JSON"},
        FailureCase{"OutputIsAFolder", false,
                    [](const PortableScratchFolder& scratch, const std::wstring&) {
                        // A folder at the output path blocks writing the bundle file there.
                        fs::create_directories(fs::path(scratch.Path("out/Mill.TorlaSimBundle")));
                    },
                    L"Mill.TorlaSimBundle"},
        FailureCase{"SimulatorFolderGoneBeforeOk", true,
                    [](const PortableScratchFolder&, const std::wstring& roaming) {
                        // Removing the whole simulator tree after the dialog has offered the
                        // install target makes the install fail.
                        fs::remove_all(fs::path(roaming) / L"Torla Pelora");
                    },
                    L"Torla Pelora\\MachineCfg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportDialogTest, MissingGeometryIsAskedAboutNoKeepsTheDialogAndYesExportsWithoutIt)
{
    // Base gets its STL content, while the spindle's nullopt leaves its file unwritten, which
    // gives the one problem the question reports.
    const std::wstring machine =
        WriteTestMachine(scratch_, {{"BASE", "parts\\base.stl", std::string(kOneFacetStl)},
                                    {"SPINDLE", "parts\\spindle.stl", std::nullopt}},
                         "incomplete");
    ExportDialog dialog(TestResources(), WideToUtf8(machine));
    DialogLook before;
    DialogLook afterNo;
    std::vector<ShownMessage> refused;
    std::vector<ShownMessage> accepted;
    // Starts true, so the check below fails if the callback stops before setting it.
    bool writtenBeforeYes = true;
    ShownMessage result;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        d.SetText(IDC_EXPORT_BUNDLE_PATH, Out("out/Mill.TorlaSimBundle"));
        // The looks taken before and after No must match, so a refused question changes nothing in
        // the dialog.
        before = d.Look();
        ExportAnswering(d, IDNO, &refused);
        afterNo = d.Look();
        writtenBeforeYes = scratch_.Exists("out");
        result = ExportAnswering(d, IDYES, &accepted);
    });
    ASSERT_EQ(refused.size(), 1u) << "a question before the export";
    const ShownMessage& warning = refused.front();
    EXPECT_TRUE(warning.question);
    EXPECT_TRUE(warning.icon);
    const std::vector<std::wstring> lines = warning.Lines();
    // The problem, then the geometry's findings (the one facet of base.stl has three open edges), then the question.
    ASSERT_EQ(lines.size(), 7u) << WideToUtf8(warning.text);
    EXPECT_EQ(lines[0], L"This machine has 1 problem:");
    // rfind with position 0 tests that the line starts with a bullet and a space.
    EXPECT_EQ(lines[1].rfind(L"\u2022 ", 0), 0u);
    EXPECT_NE(lines[1].find(L"spindle.stl"), std::wstring::npos) << WideToUtf8(lines[1]);
    EXPECT_EQ(lines[2], L"");
    EXPECT_EQ(lines[3], L"The geometry has 1 finding (warnings only):");
    // Only the start of the finding is fixed: the quoted path, then the open-edge count; the rest
    // of the line may vary.
    EXPECT_EQ(lines[4].rfind(L"\u2022 \"parts\\base.stl\": 3 open edges; ", 0), 0u) << WideToUtf8(lines[4]);
    EXPECT_EQ(lines[5], L"");
    EXPECT_EQ(lines[6], L"Export anyway? Missing files and paths outside the machine are left out of the export.");

    EXPECT_EQ(afterNo, before) << "No leaves the dialog as it was";
    EXPECT_FALSE(writtenBeforeYes);
    ASSERT_EQ(accepted.size(), 1u);
    // The second OK repeats the very same question before exporting.
    EXPECT_EQ(accepted.front().text, warning.text);
    EXPECT_EQ(result.text, L"Success!");

    ASSERT_TRUE(scratch_.Exists("out/Mill.TorlaSimBundle"));
    const auto entries = OpenSignedFile(ToBytes(scratch_.Read("out/Mill.TorlaSimBundle")));
    const auto payload = OpenSignedFile(ToBytes(entries.at("Mill.TorlaSim")));
    // The payload holds base.stl and no spindle entry, two entries in all.
    EXPECT_EQ(payload.count("parts\\base.stl"), 1u);
    EXPECT_EQ(payload.count("parts\\spindle.stl"), 0u) << "the missing file is left out";
    EXPECT_EQ(payload.size(), 2u);
}

TEST_F(ExportDialogTest, ManyProblemsListTheFirstTenAndCountTheRest)
{
    std::vector<TestPart> parts;
    // Thirteen parts whose files are never written give thirteen problems.
    for (int i = 1; i <= 13; ++i) {
        parts.push_back({"PART" + std::to_string(i), "parts\\missing" + std::to_string(i) + ".stl", std::nullopt});
    }
    ExportDialog dialog(TestResources(), WideToUtf8(WriteTestMachine(scratch_, parts, "incomplete")));
    std::vector<ShownMessage> questions;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        d.SetText(IDC_EXPORT_BUNDLE_PATH, Out("out/Mill.TorlaSimBundle"));
        ExportAnswering(d, IDNO, &questions);
    });
    ASSERT_EQ(questions.size(), 1u);
    const std::vector<std::wstring> lines = questions.front().Lines();
    // 14 lines: the header, ten bullets, the "… and 3 more." line for 13 − 10, and two further
    // lines that this test does not check.
    ASSERT_EQ(lines.size(), 14u) << WideToUtf8(questions.front().text);
    EXPECT_EQ(lines[0], L"This machine has 13 problems:");
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(lines[i].rfind(L"\u2022 ", 0), 0u) << i;
    }
    EXPECT_EQ(lines[11], L"\u2026 and 3 more.");
    EXPECT_FALSE(scratch_.Exists("out"));
}

// The system's file dialogs of this process, found by title; their file name box.
HWND FileNameBox(HWND fileDialog)
{
    // GetDlgItem gives null when the dialog has no child with the first id, and then the second id
    // is tried; the local dialog driver below does the same.
    HWND name = ::GetDlgItem(fileDialog, 0x47C);
    return name != nullptr ? name : ::GetDlgItem(fileDialog, 0x480);
}

TEST_F(ExportDialogTest, BrowsingProposesTheMachineNameAndCancelKeepsTheField)
{
    ExportDialog dialog(TestResources(), machineUtf8_);
    std::wstring proposed;
    std::wstring afterCancel = L"<unread>";
    bool postDialogIsAnOpenDialog = false;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        ::PostMessageW(d.Item(IDC_EXPORT_BUNDLE_PATH + kBrowseButtonIdOffset), BM_CLICK, 0, 0);
        // The dialog is found by title and the standard dialog class within 20 seconds; if it
        // never shows, proposed stays empty and the final check fails.
        if (HWND save = WaitForWindow(L"Save As", ::GetCurrentProcessId(), 20000, L"#32770")) {
            proposed = WindowText(FileNameBox(save));
            PressButton(save, IDCANCEL);
            EXPECT_TRUE(WaitUntilGone(save));
        }
        // The browse button's handler has returned with what the file dialog gave it.
        EXPECT_TRUE(WaitUntilIdle(d.dialog));
        // Cancel must leave the empty field empty instead of writing a name into it.
        afterCancel = d.Text(IDC_EXPORT_BUNDLE_PATH);
        ::PostMessageW(d.Item(IDC_EXPORT_POST_PATH + kBrowseButtonIdOffset), BM_CLICK, 0, 0);
        // The post field's browse button must open an Open dialog, not a Save As dialog.
        if (HWND open = WaitForWindow(L"Open", ::GetCurrentProcessId(), 20000, L"#32770")) {
            postDialogIsAnOpenDialog = true;
            PressButton(open, IDCANCEL);
            EXPECT_TRUE(WaitUntilGone(open));
        }
        EXPECT_TRUE(WaitUntilIdle(d.dialog));
    });
    // The proposed file name is the machine's name, with no extension.
    EXPECT_EQ(proposed, L"Mill");
    EXPECT_EQ(afterCancel, L"");
    EXPECT_TRUE(postDialogIsAnOpenDialog);
}

// Cancel after choosing the bundle target and filling in its path: the dialog returns IDCANCEL,
// and neither target gets any files.
TEST_F(ExportDialogTest, CancelWritesNothing)
{
    MakeSimulatorFolder();
    ExportDialog dialog(TestResources(), machineUtf8_);
    const INT_PTR result = RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        d.SelectTarget(0);
        d.SetText(IDC_EXPORT_BUNDLE_PATH, Out("out/Mill.TorlaSimBundle"));
        PressButton(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(scratch_.Exists("out"));
    EXPECT_FALSE(scratch_.Exists("Roaming/Torla Pelora/MachineCfg/Mill"));
}

} // namespace
