#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "addin/custom_browse_ctrl.h"
#include "addin/geometry_picker.h"
#include "addin/picker_request.h"
#include "addin/picker_rules.h"
#include "addin/wheader_ctrl.h"
#include "common/ui/dialog.h"
#include "common/ui/gdi_object.h"

// The add-in's answer to a geometry request: a modeless window of the host's
// user-interface thread in which the user picks an STL file, ticks levels or
// selects entities in the drawing.
//
// A request is handed over, never waited on with a time-out: the channel's
// thread posts it to the window's thread and waits until the request ends.
// The window's thread sets the picker up and shows it; OK (once the files are
// written), Cancel and closing answer the request once and hide the window.
// Shutdown (also the picker's end) abandons a request at any moment, set-up
// included.
class STLPicker : public Dialog, public GeometryPicker {
public:
    STLPicker();
    ~STLPicker() override;

    // Makes the hidden window from template 104 (on the user-interface thread).
    bool CreateHidden();

    // Any thread; one request at a time (a second one at once fails, as does
    // every request once the picker has no window or has been stopped).
    Result<std::wstring> RequestStlPaths() override;
    void SetOutputDirectory(const std::wstring& directory) override;
    // Any thread.
    void Shutdown() override;

    [[nodiscard]] std::wstring OutputDirectory() const;
    // On the window's thread: a request is shown and not yet answered.
    [[nodiscard]] bool HasOpenRequest() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void TakeRequest();
    void SetUpForRequest();
    void LetRequestGo();
    void AnswerRequest(std::wstring pathList);
    void SelectInDrawing();
    void ApplyToleranceRule();
    void Reveal();

    // The window's thread only.
    std::vector<std::int32_t> selectedEntities_;
    std::vector<LevelRow> levels_;
    std::shared_ptr<PickerRequest> shown_;
    bool deciding_ = false;

    // Shared between threads.
    mutable std::mutex outputMutex_;
    std::wstring outputDirectory_;
    std::mutex requestMutex_;
    std::shared_ptr<PickerRequest> pending_;  // from the post until the waiter returns
    HWND requestWindow_ = nullptr;            // null once the window is gone
    bool shutDown_ = false;

    UniqueFont headingFont_;
    CustomBrowseCtrl browse_;
    WHeaderCtrl levelList_;
    std::unique_ptr<class ModelessDialogKeys> keys_;
};

// A picker made on the calling (user-interface) thread whose last owner may
// let go of it on any thread: the window is always destroyed on its own thread.
std::shared_ptr<STLPicker> MakeStlPicker();
