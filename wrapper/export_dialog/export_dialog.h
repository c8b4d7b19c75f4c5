#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/status.h"
#include "common/ui/dialog.h"
#include "common/ui/gdi_object.h"
#include "machine/machine_preflight.h"
#include "wrapper/export_dialog/export_worker.h"
#include "wrapper/export_dialog/machine_preview.h"
#include "wrapper/export_dialog/my_edit_browse_ctrl.h"

// Asks where a machine goes (a bundle file, or straight into the simulator on
// this computer) and with which external post, then exports it with a GUID
// made once per opening. OK checks the machine first and asks before
// exporting one with problems; the check and the export run on a thread of
// their own while the dialog shows their progress, and Cancel stops them.
class ExportDialog : public Dialog {
public:
    // `resources` is the module that holds the dialog's template.
    ExportDialog(HINSTANCE resources, std::string machinePathUtf8);

    [[nodiscard]] const std::wstring& ExportGuid() const noexcept { return exportGuid_; }
    // True while a check or an export runs on its thread; the dialog does not
    // close before it has ended.
    [[nodiscard]] bool Working() const noexcept { return worker_.Busy(); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    enum Target { kBundle = 0, kInstalledMachine = 1 };
    // Posted by the worker's thread.
    static constexpr UINT kProgressMessage = WM_APP + 1;
    static constexpr UINT kJobDoneMessage = WM_APP + 2;
    // Posted by the preview's thread.
    static constexpr UINT kPreviewMessage = WM_APP + 3;
    enum class Stage { kEditing, kChecking, kExporting };

    // What OK exports, taken from the fields when it is pressed.
    struct Request {
        int target = kBundle;
        std::wstring machinePath;
        std::wstring outputPath;
        std::wstring postPath;
        std::wstring guid;
    };

    [[nodiscard]] int SelectedTarget() const;
    void UpdateControlsForTarget();

    bool StartJob(Stage stage);
    void SetBusy(bool busy);
    void ShowNews(const ExportWorker::News& news);
    void OnJobDone();
    void AfterCheck();
    void AfterExport();
    void EndWithFailure(const std::string& reason);
    void StartPreview();
    void ShowPreview();

    std::string machinePath_;
    std::wstring exportGuid_;
    UniqueFont italicFont_;
    CMyEditBrowseCtrl bundlePath_;
    CMyEditBrowseCtrl postPath_;

    Stage stage_ = Stage::kEditing;
    Request request_;
    MachineCheck check_;
    std::vector<GeometryFinding> checkFindings_; // for the warning before the export
    Status outcome_;
    int progressPosition_ = 0;
    // The picture the preview control shows; it outlives the control's window.
    GdiObject<HBITMAP> previewBitmap_;
    MachinePreview preview_{kPreviewMessage};
    // Last member: its thread, which uses the members above, ends first.
    ExportWorker worker_{kProgressMessage, kJobDoneMessage};
};
