#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ui/gdi_object.h"
#include "machine/geometry_findings.h"
#include "picture/picture_image.h"

// The picture of the machine the export dialog is about to export, drawn on
// a thread of its own as soon as the dialog opens, with the findings about
// its geometry. The thread hands its outcome over by posting `readyMessage`
// to the window and never waits for the window; the window takes the outcome
// when the message comes. Destroying the preview asks the drawing to stop
// (it hears that after every piece read and every batch drawn) and waits for
// its thread, so nothing the thread uses dies before it.
class MachinePreview {
public:
    struct Outcome {
        std::optional<PictureImage> picture; // none when it could not be drawn
        std::string failure;                 // why not, then
        bool measured = false;               // the findings below are complete
        std::vector<GeometryFinding> findings;
    };

    explicit MachinePreview(UINT readyMessage) noexcept : readyMessage_(readyMessage) {}
    ~MachinePreview();
    MachinePreview(const MachinePreview&) = delete;
    MachinePreview& operator=(const MachinePreview&) = delete;

    // Starts drawing the machine document at `documentPath`, width x height
    // pixels; false when no thread could be made (or one was started before).
    bool Start(HWND window, std::wstring documentPath, int width, int height);
    // From the window, on the ready message: the outcome, once.
    std::optional<Outcome> Take();
    // The findings, once the drawing has measured them (for the warning before an export).
    [[nodiscard]] std::optional<std::vector<GeometryFinding>> Findings() const;

private:
    void Draw(std::wstring documentPath, int width, int height);

    const UINT readyMessage_;
    HWND window_ = nullptr;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::optional<Outcome> outcome_;
    std::optional<std::vector<GeometryFinding>> findings_;
    std::thread thread_; // last: it ends before the members above go
};

// The findings about the geometry of the machine document at `documentPath`
// (AnalyseMachineGeometry), for the check before an export when the preview
// has not measured them yet; none when the analysis fails or is stopped.
std::vector<GeometryFinding> MeasureGeometryFindings(const std::wstring& documentPath,
                                                     const std::function<bool()>& keepGoing);

// A 24-bit device-independent bitmap of the picture, for a static control.
GdiObject<HBITMAP> BitmapOfPicture(const PictureImage& picture);

// What the dialog shows under the picture: "No findings in the geometry." or
// the findings, one a line, with what they mean for the export.
std::wstring FindingsText(const std::vector<GeometryFinding>& findings);
// The same for the warning before an export: empty when there are none.
std::wstring FindingsNote(const std::vector<GeometryFinding>& findings);
