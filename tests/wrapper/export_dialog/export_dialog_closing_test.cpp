// How soon the export dialog goes once the user is done with it, on a machine
// of 80 MB of geometry that compresses poorly (as scanned parts do): after
// Cancel at each step of the export, and after the final "Success!" is
// confirmed, in this process and in the editor host program with an editor
// that ends once its export returns. Each case prints the figure it saw;
// scripts/bench-export reports them, and the bound here only catches a dialog
// that lingers for seconds.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "common/text_encoding.h"
#include "framewright_environment.h"
#include "outputs/export_progress.h"
#include "resources/wrapper_resource.h"
#include "tests/export/export_test_support.h"
#include "tests/support/build_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_driver.h"
#include "tests/wrapper/export_dialog/dialog_test_machines.h"
#include "tests/wrapper/export_dialog/export_dialog_driver.h"
#include "wrapper/export_dialog/export_dialog.h"
#include "wrapper/export_dialog/export_messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Well above the half second the dialog is meant to take, so that a loaded
// machine under Wine does not fail it; a dialog that waits on its export's
// leftovers takes seconds.
constexpr long long kGoneWithinMs = 1500;

constexpr std::size_t kParts = 4;
constexpr std::size_t kFacetsPerPart = 400000; // 20 MB each, 80 MB in all

// A binary STL of triangles with random coordinates: deflate saves about a
// tenth of it, so the export's payload and bundle stay about as large as the geometry.
std::string NoisyBinaryStl(std::size_t facets, std::uint32_t seed)
{
    std::string stl(84 + 50 * facets, '\0');
    std::memcpy(stl.data(), "binary STL of scattered points", 30);
    const auto count = static_cast<std::uint32_t>(facets);
    std::memcpy(stl.data() + 80, &count, 4);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    for (std::size_t i = 0; i < facets; ++i) {
        float values[12];
        for (float& value : values) {
            value = coordinate(random);
        }
        std::memcpy(stl.data() + 84 + 50 * i, values, sizeof(values));
    }
    return stl;
}

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The dialog is gone when its window is: hidden is not enough, for its thread
// may still be busy, and the window with it.
long long MillisecondsUntilGone(HWND dialog, Clock::time_point since)
{
    const auto deadline = since + std::chrono::milliseconds(kExportPatienceMs);
    while (::IsWindow(dialog) && Clock::now() < deadline) {
        ::Sleep(20);
    }
    return MillisecondsSince(since);
}

void Report(const std::string& what, long long milliseconds)
{
    // One line per figure, for scripts/bench-export to pick up.
    std::printf("dialog-gone-after: %s %lld ms\n", what.c_str(), milliseconds);
    std::fflush(stdout);
    testing::Test::RecordProperty(what, std::to_string(milliseconds));
}

class DialogClosingTest : public OneMachinePerSuiteTest<DialogClosingTest> {
public:
    static std::vector<TestPart> Parts()
    {
        std::vector<TestPart> parts;
        for (std::size_t i = 0; i < kParts; ++i) {
            parts.push_back({"PART" + std::to_string(i), "parts\\scan" + std::to_string(i) + ".stl",
                             NoisyBinaryStl(kFacetsPerPart, static_cast<std::uint32_t>(i + 1))});
        }
        return parts;
    }
};

TEST_F(DialogClosingTest, GoesSoonAfterSuccessIsConfirmed)
{
    ExportDialog dialog(TestResources(), machine_);
    ShownMessage shown;
    long long gone = -1;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        d.SetText(IDC_EXPORT_BUNDLE_PATH, scratch_.Path("out/Mill.TorlaSimBundle"));
        PressButton(d.dialog, IDOK);
        HWND box = d.WaitForMessage(kExportPatienceMs);
        ASSERT_NE(box, nullptr) << "no message after the export";
        shown = ReadMessageBox(box);
        const Clock::time_point confirmed = Clock::now();
        PressButton(box, IDOK);
        gone = MillisecondsUntilGone(d.dialog, confirmed);
    });
    EXPECT_EQ(shown.text, L"Success!");
    Report("success confirmed", gone);
    EXPECT_LT(gone, kGoneWithinMs);
    EXPECT_TRUE(scratch_.Exists("out/Mill.TorlaSimBundle"));
}

// Cancel while the dialog shows each of these steps.
class DialogClosingOnCancelTest : public DialogClosingTest, public testing::WithParamInterface<ExportStep> {};

TEST_P(DialogClosingOnCancelTest, GoesSoonAfterCancel)
{
    const std::wstring step = StepText(GetParam());
    ExportDialog dialog(TestResources(), machine_);
    bool seen = false;
    long long gone = -1;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        d.SetText(IDC_EXPORT_BUNDLE_PATH, scratch_.Path("out/Mill.TorlaSimBundle"));
        PressButton(d.dialog, IDOK);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kExportPatienceMs);
        while (!(seen = d.Visible(IDC_EXPORT_PHASE) && d.Text(IDC_EXPORT_PHASE) == step) &&
               d.WaitForMessage(0) == nullptr && ::IsWindow(d.dialog) && Clock::now() < deadline) {
            ::Sleep(5);
        }
        if (!seen) {
            return;
        }
        const Clock::time_point cancelled = Clock::now();
        PressButton(d.dialog, IDCANCEL);
        gone = MillisecondsUntilGone(d.dialog, cancelled);
    });
    ASSERT_TRUE(seen) << "the export never showed \"" << WideToUtf8(step) << "\"";
    Report("cancel while " + std::string(ExportStepText(GetParam())), gone);
    EXPECT_LT(gone, kGoneWithinMs);
    EXPECT_FALSE(scratch_.Exists("out/Mill.TorlaSimBundle"));
}

// What follows the dialog in the editor host program adds nothing: the
// stand-in editor exports the machine, and ends when its export returns.
TEST_F(DialogClosingTest, GoesSoonAfterSuccessInTheEditorHostProgram)
{
    ScratchFolder host;
    const std::wstring temp = host.MakeFolder(L"Temp");
    ScopedEnvironmentVariable tempVariable(L"TEMP", temp);
    ScopedEnvironmentVariable tmpVariable(L"TMP", temp);
    const std::wstring script = host.WriteFile(L"script.txt", "export\t" + machine_ + "\nclose\n");
    ScopedEnvironmentVariable scriptVariable(kFramewrightScriptVariable, script);
    ScopedEnvironmentVariable logVariable(kFramewrightLogVariable, host / L"calls.log");

    ChildProcess wrapper(DistFile("TorlaRigsmithWrapper.exe").wstring(), L"");
    ASSERT_TRUE(wrapper.Started());
    const HWND dialog = WaitForWindow(L"Export", wrapper.Id(), kDialogPatienceMs, L"#32770");
    ASSERT_NE(dialog, nullptr);
    const std::wstring output = scratch_.Path("out/Mill.TorlaSimBundle");
    ::SendMessageW(::GetDlgItem(dialog, IDC_EXPORT_BUNDLE_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(output.c_str()));
    PressButton(dialog, IDOK);
    const HWND box = WaitForOwnedDialog(dialog, kExportPatienceMs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"Success!");
    const Clock::time_point confirmed = Clock::now();
    PressButton(box, IDOK);
    const long long gone = MillisecondsUntilGone(dialog, confirmed);
    Report("success confirmed in the editor host program", gone);
    EXPECT_LT(gone, kGoneWithinMs);
    EXPECT_EQ(wrapper.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(scratch_.Exists("out/Mill.TorlaSimBundle"));
}

INSTANTIATE_TEST_SUITE_P(Steps, DialogClosingOnCancelTest,
                         testing::Values(ExportStep::kChecking, ExportStep::kCompressingMachine),
                         [](const auto& info) {
                             return info.param == ExportStep::kChecking ? std::string("Checking")
                                                                        : std::string("CompressingTheMachine");
                         });

} // namespace
