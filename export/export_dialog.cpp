/*
 * Exports one machine, given by its UTF-8 path, either as a bundle file or directly into the
 * simulator's machine folder on this PC. OnInitDialog fills the target list, attaches the two path
 * pickers and makes one GUID for the dialog. OnCommand lays the controls out again when the target
 * changes. OnOK checks the inputs, runs RunExport under a wait cursor, reports the outcome and
 * closes the dialog.
 */
#include "export_dialog.h"

#include <windows.h>

#include "guid_text.h"
#include "machine_bundle.h"
#include "machine_installation.h"
#include "machine_paths.h"
#include "machine_preparation.h"
#include "text_encoding.h"
#include "whole_file.h"
#include "wrapper_resource.h"

namespace {

constexpr wchar_t kBundleEntry[] = L"Torla Pelora bundle (.TorlaSimBundle)";
constexpr wchar_t kInstalledEntry[] = L"Torla Pelora installed machine";
constexpr wchar_t kBundleDescription[] =
    L"Create a bundle file that can be installed in Torla Pelora on any PC.\r\n"
    L"Torla Pelora Setup -> Machine Installer -> Custom Machine.";
constexpr wchar_t kInstalledDescription[] = L"Install this machine directly in Torla Pelora on this PC.";

// Shows a wait cursor while an export runs inside the dialog's handler.
class WaitCursor {
public:
    // Keeps the cursor that SetCursor replaces so the destructor restores it on every way out of
    // the export.
    WaitCursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

} // namespace

ExportDialog::ExportDialog(std::string machinePathUtf8) : Dialog(IDD_EXPORT), machinePath_(std::move(machinePathUtf8))
{
    // The bundle picker's suggested file name is the machine's own name, derived from the wide
    // form of the path.
    bundlePath_.defaultFileName = DeriveMachineDocumentNames(Utf8ToWide(machinePath_)).machineName;
}

bool ExportDialog::OnInitDialog()
{
    const HWND description = Item(IDC_EXPORT_DESCRIPTION);
    LOGFONTW font{};
    // Copies the description's current font with lfItalic set. If the font cannot be read, the
    // plain font stays. italicFont_ owns the copy.
    if (::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(description, WM_GETFONT, 0, 0)), sizeof(font), &font)) {
        font.lfItalic = TRUE;
        italicFont_.Reset(::CreateFontIndirectW(&font));
        ::SendMessageW(description, WM_SETFONT, reinterpret_cast<WPARAM>(italicFont_.Get()), FALSE);
    }

    bundlePath_.Attach(*this, IDC_EXPORT_BUNDLE_PATH);
    postPath_.Attach(*this, IDC_EXPORT_POST_PATH);

    const HWND targets = Item(IDC_EXPORT_TARGET);
    ::SendMessageW(targets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kBundleEntry));
    // The bundle entry is always index 0, and the installed entry is offered only when a machine
    // folder is found. Selecting count minus one therefore picks the install when it is offered
    // and the bundle otherwise.
    if (!GetSimulatorMachineFolder().empty()) {
        ::SendMessageW(targets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kInstalledEntry));
    }
    ::SendMessageW(targets, CB_SETCURSEL, ::SendMessageW(targets, CB_GETCOUNT, 0, 0) - 1, 0);

    // RunExport hands each export a copy of this GUID, so anything an export does to it leaves
    // exportGuid_ unchanged.
    exportGuid_ = MakeGuidWString();

    postPath_.defaultExtension = L".pst";
    postPath_.filter = L"Post Processor Files (*.pst)|*.pst||";
    postPath_.saveMode = false;

    UpdateControlsForTarget();
    return true;
}

int ExportDialog::SelectedTarget() const
{
    return static_cast<int>(::SendMessageW(Item(IDC_EXPORT_TARGET), CB_GETCURSEL, 0, 0));
}

void ExportDialog::UpdateControlsForTarget()
{
    // Only the output file and its label hide when installing; the post path is shown for both
    // targets.
    const bool bundle = SelectedTarget() == kBundle;
    SetItemText(IDC_EXPORT_DESCRIPTION, bundle ? kBundleDescription : kInstalledDescription);
    ShowItem(IDC_EXPORT_SAVE_AS_LABEL, bundle);
    bundlePath_.Show(bundle);
    ShowItem(IDC_EXPORT_POST_LABEL, true);
    postPath_.Show(true);
}

bool ExportDialog::OnCommand(int id, int code, HWND /*control*/)
{
    if (id == IDC_EXPORT_TARGET && code == CBN_SELCHANGE) {
        UpdateControlsForTarget();
        return true;
    }
    return false;
}

bool ExportDialog::RunExport(int target, const std::wstring& outputPath, const std::wstring& postPath)
{
    const std::wstring machinePath = Utf8ToWide(machinePath_);
    std::wstring guid = exportGuid_;
    WaitCursor wait;
    if (target == kBundle) {
        return WriteMachineBundle(machinePath, outputPath, kUnchangedOrientation, postPath, &guid).Ok();
    }
    const std::wstring folder = GetSimulatorMachineFolder();
    return !folder.empty() && InstallMachine(machinePath, folder, kUnchangedOrientation, postPath, &guid).Ok();
}

void ExportDialog::OnOK()
{
    const std::wstring outputPath = bundlePath_.Text();
    const std::wstring postPath = postPath_.Text();
    // An empty post path means no external post. A given path must be readable before any export
    // starts.
    if (!postPath.empty() && !IsReadableFile(postPath)) {
        ShowMessage(L"A path to an external post was provided, but the file cannot be found.", MB_OK | MB_ICONWARNING);
        return;
    }
    const int target = SelectedTarget();
    if (target == kBundle && outputPath.empty()) {
        ShowMessage(L"Please select an output file.", MB_OK | MB_ICONWARNING);
        return;
    }
    if (RunExport(target, outputPath, postPath)) {
        ShowMessage(L"Success!", MB_OK | MB_ICONINFORMATION);
    } else {
        ShowMessage(L"Something went wrong!", MB_OK);
    }
    // The dialog closes with IDOK even after a failed export. Only the two input checks above keep
    // it open.
    EndDialog(IDOK);
}
