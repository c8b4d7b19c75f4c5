/*
 * Implements the export dialog driver. RunExportDialog runs the dialog modally on the calling
 * thread while a second thread finds its window and runs the test script against it. The script
 * reads and sets controls by id through GetDlgItem on that handle and waits with WaitUntil and the
 * window helpers. Message boxes over the dialog are found, read into a ShownMessage and answered
 * by pressing their buttons.
 */
#include "tests/wrapper/export_dialog/export_dialog_driver.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <sstream>
#include <thread>

#include "resources/wrapper_resource.h"
#include "tests/support/wait_until.h"
#include "tests/support/window_driver.h"

namespace {

// The two ids tried in turn for a message box's icon control: one as Wine numbers it, one as
// Windows does.
constexpr int kWineIconId = 0x0440;
constexpr int kWindowsIconId = 20;

} // namespace

std::vector<std::wstring> ShownMessage::Lines() const
{
    std::vector<std::wstring> lines;
    // getline splits on '\n' and a trailing '\r' is dropped, so "a\r\nb" gives "a" and "b"; empty
    // text gives no lines.
    std::wistringstream in(text);
    for (std::wstring line; std::getline(in, line);) {
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

ShownMessage ReadMessageBox(HWND box)
{
    ShownMessage shown;
    shown.text = MessageBoxText(box);
    for (int id : {kWineIconId, kWindowsIconId}) {
        HWND icon = ::GetDlgItem(box, id);
        // The || keeps a true found at the first id; an icon counts only when its control is
        // visible and holds an icon.
        shown.icon = shown.icon ||
                     (icon != nullptr && ::IsWindowVisible(icon) && ::SendMessageW(icon, STM_GETICON, 0, 0) != 0);
    }
    shown.question = ::GetDlgItem(box, IDYES) != nullptr && ::GetDlgItem(box, IDNO) != nullptr;
    return shown;
}

int ExportDialogDriver::TargetCount() const
{
    return static_cast<int>(::SendMessageW(Item(IDC_EXPORT_TARGET), CB_GETCOUNT, 0, 0));
}

int ExportDialogDriver::SelectedTarget() const
{
    return static_cast<int>(::SendMessageW(Item(IDC_EXPORT_TARGET), CB_GETCURSEL, 0, 0));
}

void ExportDialogDriver::SelectTarget(int index) const
{
    ::SendMessageW(Item(IDC_EXPORT_TARGET), CB_SETCURSEL, index, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_TARGET, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(Item(IDC_EXPORT_TARGET)));
}

std::wstring ExportDialogDriver::Text(int id) const
{
    return WindowText(Item(id));
}

void ExportDialogDriver::SetText(int id, const std::wstring& text) const
{
    ::SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

DialogLook ExportDialogDriver::Look() const
{
    DialogLook look;
    look.target = SelectedTarget();
    look.bundlePath = Text(IDC_EXPORT_BUNDLE_PATH);
    look.postPath = Text(IDC_EXPORT_POST_PATH);
    look.description = Text(IDC_EXPORT_DESCRIPTION);
    look.okEnabled = Enabled(IDOK);
    look.targetsEnabled = Enabled(IDC_EXPORT_TARGET);
    look.bundlePathEnabled = Enabled(IDC_EXPORT_BUNDLE_PATH);
    look.postPathEnabled = Enabled(IDC_EXPORT_POST_PATH);
    look.cancelEnabled = Enabled(IDCANCEL);
    look.progressVisible = Visible(IDC_EXPORT_PROGRESS);
    return look;
}

int ExportDialogDriver::ProgressPosition() const
{
    DWORD_PTR position = 0;
    // With SMTO_ABORTIFHUNG the call returns zero when the dialog's thread is hung or does not
    // answer within kDialogPatienceMs; -1 then reports that.
    if (!::SendMessageTimeoutW(Item(IDC_EXPORT_PROGRESS), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kDialogPatienceMs,
                               &position)) {
        return -1;
    }
    return static_cast<int>(position);
}

HWND ExportDialogDriver::WaitForMessage(DWORD timeoutMs) const
{
    HWND box = nullptr;
    WaitUntil(
        [&] {
            // A timeout of 0 checks just once. The wait also stops when the dialog is destroyed or
            // hidden, leaving box null.
            box = WaitForOwnedDialog(dialog, 0);
            return box != nullptr || !::IsWindow(dialog) || !::IsWindowVisible(dialog);
        },
        timeoutMs);
    return box;
}

ShownMessage ExportDialogDriver::Answer(HWND box, int button)
{
    // Read before pressing, since the box and its controls go away once it is answered.
    const ShownMessage shown = ReadMessageBox(box);
    PressButton(box, button);
    // Waiting until the box is gone keeps a later WaitForMessage from finding the same box again.
    WaitUntilGone(box, kDialogPatienceMs);
    return shown;
}

ShownMessage ExportDialogDriver::PressOkAndReadMessage(DWORD timeoutMs) const
{
    PressButton(dialog, IDOK);
    HWND box = WaitForMessage(timeoutMs);
    if (box == nullptr) {
        ADD_FAILURE() << "no message after OK";
        // The failure is recorded and an empty ShownMessage is returned, so callers carry on.
        return {};
    }
    return Answer(box, IDOK);
}

bool ExportDialogDriver::WaitUntilClosed(DWORD timeoutMs) const
{
    // Hidden counts as closed, as well as destroyed.
    return WaitUntil([this] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, timeoutMs);
}

INT_PTR RunExportDialog(ExportDialog& dialog, const std::function<void(ExportDialogDriver&)>& script)
{
    // The lambda captures by reference; the join below keeps dialog and script alive for as long
    // as it runs.
    std::thread user([&] {
        ExportDialogDriver driver;
        // "#32770" is the window class of dialogs; only this process's windows are searched.
        driver.dialog = WaitForWindow(L"Export", ::GetCurrentProcessId(), kDialogPatienceMs, L"#32770");
        if (driver.dialog == nullptr) {
            ADD_FAILURE() << "the export dialog did not appear";
            return;
        }
        script(driver);
        // Cancel ends DoModal when the script left the dialog open, so the join does not wait
        // forever.
        if (::IsWindow(driver.dialog)) {
            PressButton(driver.dialog, IDCANCEL);
        }
    });
    // DoModal blocks this thread in the dialog's message loop until the dialog ends; meanwhile the
    // user thread acts on it only through window messages.
    const INT_PTR result = dialog.DoModal(::GetDesktopWindow());
    user.join();
    return result;
}

HINSTANCE TestResources()
{
    return ::GetModuleHandleW(nullptr);
}
