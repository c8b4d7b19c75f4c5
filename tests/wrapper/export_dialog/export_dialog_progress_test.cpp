/*
 * Tests the export dialog on the large scan machine while an export runs. One test presses OK and
 * samples the dialog until the result message comes: the progress bar only moves forward, every
 * input but Cancel is disabled, the dialog repaints, a second OK is ignored, and the bundle holds
 * the geometry. The parameterised test cancels mid-export in each way a user can and checks that
 * the dialog closes without a message and leaves the output folder as it was. Both share the
 * machine OneMachinePerSuiteTest builds once per suite, and each test has its own scratch folder
 * as APPDATA.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/text_encoding.h"
#include "resources/wrapper_resource.h"
#include "tests/export/export_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_until.h"
#include "tests/support/window_driver.h"
#include "tests/wrapper/export_dialog/dialog_test_machines.h"
#include "tests/wrapper/export_dialog/export_dialog_driver.h"
#include "wrapper/export_dialog/export_dialog.h"

namespace {

namespace fs = std::filesystem;

// The files below a folder, by name relative to it, with their contents.
std::map<std::string, std::string> FilesBelow(const PortableScratchFolder& scratch, const std::string& folder)
{
    std::map<std::string, std::string> files;
    const fs::path root = fs::path(scratch.Path(folder));
    // A missing folder gives an empty map, so before and after still compare when nothing was
    // there.
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // generic_string gives forward slashes, matching the scratch folder's paths; folders are
        // recorded as "<folder>", so an added empty folder changes the map too.
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        files[relative] = entry.is_regular_file() ? scratch.Read(folder + "/" + relative) : std::string("<folder>");
    }
    return files;
}

// One machine with large geometry, made once for all the tests here.
class LargeExportTest : public OneMachinePerSuiteTest<LargeExportTest> {
public:
    static std::vector<TestPart> Parts()
    {
        // The export takes a while under Wine, so that its progress and a Cancel during it can be seen.
        return LargeScanParts();
    }

protected:
    // A path inside this test's scratch folder.
    std::wstring Out(const std::string& relative) const { return scratch_.Path(relative); }
};

TEST_F(LargeExportTest, ProgressAdvancesWhileTheDialogAnswersAndRepaints)
{
    ExportDialog dialog(TestResources(), machine_);
    std::vector<int> positions;
    std::set<std::wstring> steps;
    // Starts true and is ANDed with every sample; with no samples at all, the check on an empty
    // positions list fails the test instead.
    bool inputsWaited = true;
    bool repaintedDuringTheExport = false;
    ShownMessage result;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        d.SetText(IDC_EXPORT_BUNDLE_PATH, Out("out/Mill.TorlaSimBundle"));
        PressButton(d.dialog, IDOK);
        bool repaintAsked = false;
        HWND box = nullptr;
        // Until the export's message comes, what the dialog shows is looked at again and again.
        WaitUntil(
            [&] {
                // Checked first each round: the export's message ends the sampling.
                if ((box = d.WaitForMessage(0)) != nullptr) {
                    return true;
                }
                if (d.Visible(IDC_EXPORT_PROGRESS)) {
                    // May be -1 when the dialog did not answer; the checks after the dialog fail
                    // on that.
                    const int position = d.ProgressPosition();
                    positions.push_back(position);
                    steps.insert(d.Text(IDC_EXPORT_PHASE));
                    inputsWaited = inputsWaited && !d.Enabled(IDOK) && !d.Enabled(IDC_EXPORT_TARGET) &&
                                   !d.Enabled(IDC_EXPORT_BUNDLE_PATH) && d.Enabled(IDCANCEL);
                    // Done once, after the bar has moved: the whole dialog is invalidated and
                    // erased, and OK is pressed a second time.
                    if (!repaintAsked && position > 0) {
                        ::RedrawWindow(d.dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                        // A second OK while exporting is ignored.
                        PressButton(d.dialog, IDOK);
                        repaintAsked = true;
                    } else if (repaintAsked && !::GetUpdateRect(d.dialog, nullptr, FALSE) &&
                               d.Visible(IDC_EXPORT_PROGRESS)) {
                        repaintedDuringTheExport = true;
                    }
                }
                return false;
            },
            kExportPatienceMs);
        if (box != nullptr) {
            // Answered with OK; the dialog closes or, still open, is cancelled after the script.
            result = ExportDialogDriver::Answer(box, IDOK);
        }
    });
    EXPECT_EQ(result.text, L"Success!");
    ASSERT_FALSE(positions.empty()) << "the progress bar was never seen";
    for (size_t i = 0; i < positions.size(); ++i) {
        ASSERT_GE(positions[i], 0) << "the dialog did not answer";
        if (i > 0) {
            EXPECT_GE(positions[i], positions[i - 1]) << "the bar never runs back";
        }
    }
    // At least three distinct positions, so the bar did more than jump from start to end.
    EXPECT_GE(std::set<int>(positions.begin(), positions.end()).size(), 3u) << "the position advances";
    EXPECT_EQ(steps.count(L"Compressing the machine\u2026"), 1u);
    EXPECT_TRUE(inputsWaited) << "OK, the target list and the paths wait while exporting; Cancel does not";
    EXPECT_TRUE(repaintedDuringTheExport);

    // The bundle opens as a signed file of two entries; its Mill.TorlaSim entry is itself a signed
    // file keyed by configured path, whose scan must equal the bytes written into the machine
    // folder.
    const auto entries = OpenSignedFile(ToBytes(scratch_.Read("out/Mill.TorlaSimBundle")));
    EXPECT_EQ(entries.size(), 2u) << "one export, though OK was pressed twice";
    const auto payload = OpenSignedFile(ToBytes(entries.at("Mill.TorlaSim")));
    EXPECT_EQ(payload.at("parts\\scan.stl"), machines_->Read("machines/Mill/parts/scan.stl"));
}

// How one test case cancels: name names the case, install sends the export to the installed
// machines folder under APPDATA instead of a bundle path, and cancel acts on the dialog.
struct CancelCase {
    const char* name;
    bool install;
    std::function<void(HWND dialog)> cancel;
    // Lets googletest print the case by its name.
    friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }
};

class CancelDuringExportTest : public LargeExportTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelDuringExportTest, StopsAndLeavesEveryOutputAsItWas)
{
    // The install case's outputs are under the scratch folder's Roaming, which is APPDATA for this
    // test.
    const std::string outputs = GetParam().install ? "Roaming/Torla Pelora/MachineCfg" : "out";
    if (GetParam().install) {
        // Earlier files are put in place so that the check after the dialog shows the cancel left
        // them unchanged.
        scratch_.Write(outputs + "/Mill/Mill.TorlaSim", "an earlier machine");
        scratch_.Write(outputs + "/Mill/Mill.TorlaSimCfg", "an earlier configuration");
    } else {
        scratch_.Write(outputs + "/Mill.TorlaSimBundle", "an earlier bundle");
    }
    const auto before = FilesBelow(scratch_, outputs);
    ExportDialog dialog(TestResources(), machine_);
    bool cancelledWhileExporting = false;
    bool closed = false;
    std::vector<std::wstring> messages;
    const INT_PTR ended = RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        if (!GetParam().install) {
            d.SetText(IDC_EXPORT_BUNDLE_PATH, Out("out/Mill.TorlaSimBundle"));
        }
        PressButton(d.dialog, IDOK);
        // Once the compression has begun.
        WaitUntil(
            [&] {
                return d.WaitForMessage(0) != nullptr ||
                       (d.Visible(IDC_EXPORT_PROGRESS) && d.ProgressPosition() > 50);
            },
            kExportPatienceMs);
        // Records whether the cancel lands while the export still runs, not after it ended with a
        // message.
        cancelledWhileExporting = d.Visible(IDC_EXPORT_PROGRESS);
        GetParam().cancel(d.dialog);
        closed = WaitUntil(
            [&] {
                // Any message is answered so the dialog is not held behind it; its text fails the
                // test below.
                if (HWND box = d.WaitForMessage(0)) {
                    messages.push_back(ExportDialogDriver::Answer(box, IDOK).text);
                }
                return !::IsWindow(d.dialog) || !::IsWindowVisible(d.dialog);
            },
            kExportPatienceMs);
    });
    EXPECT_TRUE(cancelledWhileExporting);
    EXPECT_TRUE(closed);
    EXPECT_EQ(ended, IDCANCEL);
    // Checked after DoModal returned: the export must have ended by then.
    EXPECT_FALSE(dialog.Working()) << "the dialog closed before its export had ended";
    EXPECT_TRUE(messages.empty()) << "a cancelled export closes without a word, not "
                                  << (messages.empty() ? "" : WideToUtf8(messages.front()));
    EXPECT_EQ(FilesBelow(scratch_, outputs), before) << "no partial file, the earlier files unchanged";
}

// Four ways to cancel: the Cancel button, Escape posted as a key press, Alt+F4 posted as a system
// key with bit 29 (Alt held) set, and the caption's close command while installing.
INSTANTIATE_TEST_SUITE_P(
    Ways, CancelDuringExportTest,
    testing::Values(
        CancelCase{"CancelButton", false, [](HWND dialog) { PressButton(dialog, IDCANCEL); }},
        CancelCase{"Escape", false, [](HWND dialog) { ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }},
        CancelCase{"AltF4", false,
                   [](HWND dialog) { ::PostMessageW(dialog, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29); }},
        CancelCase{"CaptionCloseWhileInstalling", true,
                   [](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
