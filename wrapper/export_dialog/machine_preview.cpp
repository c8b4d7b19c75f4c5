/*
 * Draws the picture of a machine document on a thread of its own and turns the geometry findings
 * into text. Start launches Draw, which keeps the outcome and a copy of the findings under `lock_`
 * and then posts the ready message. Take hands that outcome over once, while Findings stays
 * readable for the warning before an export. Setting `stop_` in the destructor makes the drawing
 * give up through its keepGoing check and throw its outcome away.
 */
#include "wrapper/export_dialog/machine_preview.h"

#include <exception>
#include <utility>

#include "common/text_encoding.h"
#include "machine/machine_geometry_report.h"
#include "picture/machine_geometry_source.h"
#include "picture/machine_picture.h"
#include "picture/open_machine_geometry.h"

namespace {

// The dialog lists this many findings; the rest are counted.
constexpr std::size_t kListedFindings = 8;

// Each line starts with `lineBreak`, so the text follows a heading; 11 findings give 8 lines and
// "and 3 more."
std::wstring FindingLines(const std::vector<GeometryFinding>& findings, const wchar_t* lineBreak)
{
    std::wstring text;
    std::size_t listed = 0;
    for (; listed < findings.size() && listed < kListedFindings; ++listed) {
        text += lineBreak + std::wstring(L"\u2022 ") + Utf8ToWide(DescribeFinding(findings[listed]));
    }
    if (findings.size() > listed) {
        text += lineBreak + (L"\u2026 and " + std::to_wstring(findings.size() - listed) + L" more.");
    }
    return text;
}

} // namespace

MachinePreview::~MachinePreview()
{
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool MachinePreview::Start(HWND window, std::wstring documentPath, int width, int height)
{
    // Nothing here joins the thread before destruction, so a preview draws only once: a second
    // Start fails even after the first drawing has ended.
    if (thread_.joinable()) {
        return false;
    }
    window_ = window;
    try {
        thread_ = std::thread([this, path = std::move(documentPath), width, height]() mutable {
            Draw(std::move(path), width, height);
        });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void MachinePreview::Draw(std::wstring documentPath, int width, int height)
{
    Outcome outcome;
    try {
        Result<std::unique_ptr<MachineGeometrySource>> source = OpenMachineGeometry(documentPath);
        if (!source) {
            outcome.failure = source.Reason();
        } else {
            PictureOptions options;
            options.width = width;
            options.height = height;
            options.findFindings = true;
            // Checked by the drawing as it goes, so the destructor's stop ends it early.
            options.keepGoing = [this] { return !stop_.load(); };
            Result<MachinePicture> picture = DrawMachinePicture(**source, options);
            if (!picture) {
                outcome.failure = picture.Reason();
            } else {
                outcome.picture = std::move(picture->image);
                // Set only on success, so after a failure `findings_` stays empty and Findings
                // reports that nothing was measured.
                outcome.measured = true;
                outcome.findings = std::move(picture->findings);
            }
        }
    } catch (const std::exception& e) {
        outcome.picture.reset();
        outcome.failure = std::string("the picture could not be drawn: ") + e.what();
    }
    // A stop comes from the destructor, so neither the outcome nor the message is of use.
    if (stop_.load()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (outcome.measured) {
            // A copy, so the findings remain after Take has emptied `outcome_`.
            findings_ = outcome.findings;
        }
        outcome_ = std::move(outcome);
    }
    // A window that is gone has no use for it: the outcome stays here and goes with the preview.
    ::PostMessageW(window_, readyMessage_, 0, 0);
}

std::optional<MachinePreview::Outcome> MachinePreview::Take()
{
    const std::lock_guard<std::mutex> hold(lock_);
    // Leaves nothing behind, so a second Take returns none.
    return std::exchange(outcome_, std::nullopt);
}

std::optional<std::vector<GeometryFinding>> MachinePreview::Findings() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return findings_;
}

std::vector<GeometryFinding> MeasureGeometryFindings(const std::wstring& documentPath,
                                                     const std::function<bool()>& keepGoing)
{
    // A failure, a stop and a thrown exception all return the same empty list as a geometry with
    // no findings.
    try {
        Result<MachineGeometryReport> report = AnalyseMachineGeometry(documentPath, keepGoing);
        return report ? std::move(report->findings) : std::vector<GeometryFinding>{};
    } catch (const std::exception&) {
        return {};
    }
}

GdiObject<HBITMAP> BitmapOfPicture(const PictureImage& picture)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    // A negative height makes the bitmap top-down, matching the picture's row order.
    info.bmiHeader.biHeight = -picture.height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) {
        return {};
    }
    // 24-bit rows are padded to whole 32-bit words; a pixel is blue, green, red.
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
    auto* row = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < picture.height; ++y, row += stride) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.At(x, y);
            row[3 * x] = static_cast<std::uint8_t>(BlueOf(pixel));
            row[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(pixel));
            row[3 * x + 2] = static_cast<std::uint8_t>(RedOf(pixel));
        }
    }
    ::GdiFlush();
    return bitmap;
}

std::wstring FindingsText(const std::vector<GeometryFinding>& findings)
{
    if (findings.empty()) {
        return L"No findings in the geometry.";
    }
    // Lines here are separated by "\r\n", while the warning's note uses "\n".
    return L"Geometry findings (warnings; the export goes ahead):" + FindingLines(findings, L"\r\n");
}

std::wstring FindingsNote(const std::vector<GeometryFinding>& findings)
{
    if (findings.empty()) {
        return {};
    }
    return L"The geometry has " + std::to_wstring(findings.size()) +
           (findings.size() == 1 ? L" finding" : L" findings") + L" (warnings only):" + FindingLines(findings, L"\n");
}
