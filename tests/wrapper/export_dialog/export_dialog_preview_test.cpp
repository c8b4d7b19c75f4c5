/*
 * Tests the export dialog's preview on the large scan machine. The placeholder text shows first
 * while the picture is drawn, the fields take input meanwhile and stay as edited when the picture
 * arrives, and the bitmap matches the control's client size. Cancel during drawing ends the
 * dialog, and an unreadable machine document leaves its reason in the findings. Each test acts
 * through a script that RunExportDialog runs on its driver thread.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "common/text_encoding.h"
#include "resources/wrapper_resource.h"
#include "tests/export/export_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_driver.h"
#include "tests/wrapper/export_dialog/dialog_test_machines.h"
#include "tests/wrapper/export_dialog/export_dialog_driver.h"
#include "wrapper/export_dialog/export_dialog.h"

namespace {

// Waits, a message at a time, until the preview control holds a picture; null after `timeoutMs`.
HBITMAP WaitForPicture(const ExportDialogDriver& d, DWORD timeoutMs)
{
    // Unsigned subtraction of tick counts stays correct when GetTickCount wraps.
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < timeoutMs && ::IsWindow(d.dialog)) {
        DWORD_PTR image = 0;
        // The 5000 ms timeout keeps a busy dialog thread from blocking the loop; a failed call or
        // no image retries after 20 ms.
        if (d.Visible(IDC_EXPORT_PREVIEW) &&
            ::SendMessageTimeoutW(d.Item(IDC_EXPORT_PREVIEW), STM_GETIMAGE, IMAGE_BITMAP, 0, SMTO_NORMAL, 5000,
                                  &image) != 0 &&
            image != 0) {
            return reinterpret_cast<HBITMAP>(image);
        }
        ::Sleep(20);
    }
    return nullptr;
}

class ExportDialogPreviewTest : public OneMachinePerSuiteTest<ExportDialogPreviewTest> {
public:
    static std::vector<TestPart> Parts()
    {
        // The preview takes a while to measure and draw it under Wine, so that the dialog can be seen answering meanwhile.
        return LargeScanParts();
    }
};

TEST_F(ExportDialogPreviewTest, ThePictureArrivesWhileTheDialogAnswersWithItsPlaceholderFirst)
{
    ExportDialog dialog(TestResources(), machine_);
    bool placeholderFirst = false;
    std::wstring placeholder;
    DialogLook edited;
    HBITMAP picture = nullptr;
    BITMAP size{};
    RECT area{};
    std::wstring findings;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        // Checked as soon as the script starts, before the large scan can have been drawn.
        placeholderFirst = d.Visible(IDC_EXPORT_PREVIEW_TEXT) && !d.Visible(IDC_EXPORT_PREVIEW);
        placeholder = d.Text(IDC_EXPORT_PREVIEW_TEXT);
        // The dialog takes input while the picture is being drawn.
        d.SetText(IDC_EXPORT_BUNDLE_PATH, L"C:\\out\\Mill.TorlaSimBundle");
        d.SetText(IDC_EXPORT_POST_PATH, L"C:\\posts\\mill.pst");
        // Snapshot after the edits, compared again once the picture is there to show that its
        // arrival reset nothing.
        edited = d.Look();
        picture = WaitForPicture(d, kExportPatienceMs);
        if (picture != nullptr) {
            ::GetObjectW(picture, sizeof(size), &size);
            ::GetClientRect(d.Item(IDC_EXPORT_PREVIEW), &area);
        }
        // Read after the picture, by which point the findings about the geometry are in place.
        findings = d.Text(IDC_EXPORT_FINDINGS);
        EXPECT_EQ(d.Look(), edited) << "the picture's arrival leaves the fields alone";
    });
    EXPECT_TRUE(placeholderFirst) << "the placeholder shows until the picture is there";
    EXPECT_EQ(placeholder, L"Drawing the machine\u2026");
    EXPECT_EQ(edited.bundlePath, L"C:\\out\\Mill.TorlaSimBundle");
    EXPECT_EQ(edited.postPath, L"C:\\posts\\mill.pst");
    ASSERT_NE(picture, nullptr) << "the picture never arrived";
    // The picture fills the control exactly, e.g. a client area of 300 by 200 needs a bitmap of
    // 300 by 200.
    EXPECT_EQ(size.bmWidth, area.right - area.left);
    EXPECT_EQ(size.bmHeight, area.bottom - area.top);
    // The scan is a bumpy sheet, not a closed solid: its open edges are found.
    EXPECT_EQ(findings.rfind(L"Geometry findings (warnings; the export goes ahead):", 0), 0u) << WideToUtf8(findings);
    EXPECT_NE(findings.find(L"\"parts\\scan.stl\": "), std::wstring::npos) << WideToUtf8(findings);
}

TEST_F(ExportDialogPreviewTest, CancelWhileThePictureIsDrawnClosesTheDialog)
{
    ExportDialog dialog(TestResources(), machine_);
    bool closed = false;
    const INT_PTR result = RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        // Checked at once: with 1.2 million facets the picture cannot be there yet.
        EXPECT_FALSE(d.Visible(IDC_EXPORT_PREVIEW)) << "still drawing";
        PressButton(d.dialog, IDCANCEL);
        closed = d.WaitUntilClosed(kDialogPatienceMs);
    });
    EXPECT_TRUE(closed);
    // DoModal's result tells that the dialog ended by Cancel.
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ExportDialogPreviewTest, AMachineThatCannotBeReadSaysWhyBelowThePlaceholder)
{
    // Truncated JSON, so reading the machine fails.
    scratch_.Write("broken/Mill.mcfg", "{ \"MachineDefinition\": ");
    ExportDialog dialog(TestResources(), WideToUtf8(scratch_.Path("broken/Mill.mcfg")));
    std::wstring findings;
    RunExportDialog(dialog, [&](ExportDialogDriver& d) {
        const DWORD start = ::GetTickCount();
        // Polls until the findings start with "No picture: " or the patience runs out; the
        // assignment inside the condition keeps the last text for the checks after the dialog.
        while (::GetTickCount() - start < kDialogPatienceMs &&
               (findings = d.Text(IDC_EXPORT_FINDINGS)).rfind(L"No picture: ", 0) != 0) {
            ::Sleep(20);
        }
        EXPECT_EQ(d.Text(IDC_EXPORT_PREVIEW_TEXT), L"No picture");
        EXPECT_FALSE(d.Visible(IDC_EXPORT_PREVIEW));
    });
    EXPECT_EQ(findings.rfind(L"No picture: ", 0), 0u) << WideToUtf8(findings);
    EXPECT_NE(findings.find(L"not valid JSON"), std::wstring::npos) << WideToUtf8(findings);
}

} // namespace
