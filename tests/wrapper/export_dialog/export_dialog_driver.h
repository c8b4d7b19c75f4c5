#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "wrapper/export_dialog/export_dialog.h"

// Generous bounds: a loaded machine under Wine is slow, and none of these is a
// speed requirement.
inline constexpr DWORD kDialogPatienceMs = 30000;
inline constexpr DWORD kExportPatienceMs = 240000;

// What a message box showed.
struct ShownMessage {
    std::wstring text;
    bool icon = false;
    bool question = false;  // Yes and No buttons
    [[nodiscard]] std::vector<std::wstring> Lines() const;
};

// Reads an open message box.
ShownMessage ReadMessageBox(HWND box);

// What the user sees of the export dialog, to compare before and after.
struct DialogLook {
    int target = -1;
    std::wstring bundlePath;
    std::wstring postPath;
    std::wstring description;
    bool okEnabled = false;
    bool targetsEnabled = false;
    bool bundlePathEnabled = false;
    bool postPathEnabled = false;
    bool cancelEnabled = false;
    bool progressVisible = false;
    bool operator==(const DialogLook&) const = default;
};

// Drives the export dialog of this process from a second thread while the
// test thread runs it modally, the way a user would: through its controls.
class ExportDialogDriver {
public:
    HWND dialog = nullptr;

    HWND Item(int id) const { return ::GetDlgItem(dialog, id); }
    int TargetCount() const;
    int SelectedTarget() const;
    void SelectTarget(int index) const;
    bool Visible(int id) const { return ::IsWindowVisible(Item(id)) != FALSE; }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    std::wstring Text(int id) const;
    void SetText(int id, const std::wstring& text) const;
    DialogLook Look() const;
    // The progress bar's position, or -1 when the dialog did not answer.
    int ProgressPosition() const;

    // The next message box over the dialog; null once the dialog has closed,
    // or after `timeoutMs`.
    HWND WaitForMessage(DWORD timeoutMs = kDialogPatienceMs) const;
    // Reads the message box and presses `button` in it; waits until it has gone.
    static ShownMessage Answer(HWND box, int button);
    // Presses OK and reads the message box that follows, then closes it.
    ShownMessage PressOkAndReadMessage(DWORD timeoutMs = kDialogPatienceMs) const;
    // True once the dialog has closed.
    bool WaitUntilClosed(DWORD timeoutMs = kExportPatienceMs) const;
};

// Runs the dialog for a machine document; `script` acts on it and must end
// it (the dialog is cancelled after the script when it is still open).
INT_PTR RunExportDialog(ExportDialog& dialog, const std::function<void(ExportDialogDriver&)>& script);

// The module whose resources hold the dialog's template: this test program.
HINSTANCE TestResources();
