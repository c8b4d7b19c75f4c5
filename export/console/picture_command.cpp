// rigsmith picture: a picture of a machine (a document, a bundle or an
// installed machine file) as a PNG file.
#include <cwchar>
#include <optional>
#include <string>

#include "common/text_encoding.h"
#include "console/command_support.h"
#include "console/commands.h"
#include "console/console_output.h"
#include "machine/geometry_findings.h"
#include "outputs/file_replacement.h"
#include "picture/machine_geometry_source.h"
#include "picture/machine_picture.h"
#include "picture/open_machine_geometry.h"
#include "picture/png_encoding.h"

namespace {

// "WxH" with each side within the picture's bounds.
std::optional<std::pair<int, int>> ParseSize(const std::wstring& text)
{
    const std::size_t x = text.find_first_of(L"xX");
    // Either x or X separates the sides, both sides must be non-empty, and the whole text is
    // limited to 11 characters.
    if (x == std::wstring::npos || x == 0 || x + 1 >= text.size() || text.size() > 11) {
        return std::nullopt;
    }
    const auto side = [](const std::wstring& digits) -> std::optional<int> {
        // Only plain decimal digits pass, so signs, spaces and other characters are rejected
        // before stoi sees the text.
        if (digits.empty() || digits.find_first_not_of(L"0123456789") != std::wstring::npos) {
            return std::nullopt;
        }
        const int value = std::stoi(digits);
        // Each side must lie within the picture's smallest and largest side. For example,
        // "1600x1200" gives the pair (1600, 1200) when both numbers are in range.
        return value >= kSmallestPictureSide && value <= kLargestPictureSide ? std::optional(value) : std::nullopt;
    };
    const std::optional<int> width = side(text.substr(0, x));
    const std::optional<int> height = side(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair(*width, *height);
}

} // namespace

int RunPicture(const CommandLine& line)
{
    // Exactly one positional argument, the input; output, size and view take values, and findings
    // is a flag.
    if (!CheckCommandLine(line, 1, {L"output", L"size", L"view"}, {L"findings"})) {
        return kExitUsage;
    }
    const std::optional<std::wstring> output = line.Option(L"output");
    // An empty --output value counts as missing, and the usage error returns before any input is
    // opened.
    if (!output || output->empty()) {
        ReportError(L"picture needs --output FILE.png (rigsmith --help shows how)");
        return kExitUsage;
    }
    // Options that are not given keep the PictureOptions defaults.
    PictureOptions options;
    if (const std::optional<std::wstring> size = line.Option(L"size")) {
        const std::optional<std::pair<int, int>> parsed = ParseSize(*size);
        if (!parsed) {
            ReportError(L"--size takes WIDTHxHEIGHT, each from " + std::to_wstring(kSmallestPictureSide) + L" to " +
                        std::to_wstring(kLargestPictureSide) + L" pixels (for example 1600x1200), not " + *size);
            return kExitUsage;
        }
        options.width = parsed->first;
        options.height = parsed->second;
    }
    if (const std::optional<std::wstring> view = line.Option(L"view")) {
        const std::optional<PictureView> parsed = ParsePictureView(*view);
        if (!parsed) {
            ReportError(L"--view takes iso, front, top or right, not " + *view);
            return kExitUsage;
        }
        options.view = *parsed;
    }
    options.markFindings = line.HasFlag(L"findings");

    const std::wstring input = FullPath(line.arguments[0]);
    const std::wstring target = FullPath(*output);
    // The input is opened as a geometry source, then drawn, then encoded. A failure at any step
    // ends the command with its reason, and nothing is written.
    Result<std::unique_ptr<MachineGeometrySource>> source = OpenMachineGeometry(input);
    if (!source) {
        ReportError(L"cannot draw " + input + L": " + source.WideReason());
        return kExitFailure;
    }
    const Result<MachinePicture> picture = DrawMachinePicture(**source, options);
    if (!picture) {
        ReportError(L"cannot draw " + input + L": " + picture.WideReason());
        return kExitFailure;
    }
    const std::optional<Bytes> png = EncodePng(picture->image);
    if (!png) {
        ReportError(L"cannot encode the picture of " + input + L" as PNG");
        return kExitFailure;
    }
    // The PNG replaces the target file. Findings are printed as warnings only after the write
    // succeeds.
    if (const Status written = WriteFileReplacing(target, *png); !written) {
        ReportError(written.WideReason());
        return kExitFailure;
    }
    for (const GeometryFinding& finding : picture->findings) {
        ReportError(L"warning: " + Utf8ToWide(DescribeFinding(finding)));
    }
    std::wstring report;
    const std::wstring size = std::to_wstring(picture->image.width) + L" x " + std::to_wstring(picture->image.height);
    // When no part is drawn, the picture's message replaces the counts. The marked count appears
    // only with --findings.
    if (picture->partsDrawn == 0) {
        report += target + L": " + size + L", nothing drawn: " + Utf8ToWide(picture->message) + L"\n";
    } else {
        report += target + L": " + size + L", " + Utf8ToWide(GroupedNumber(picture->partsDrawn)) +
                  (picture->partsDrawn == 1 ? L" part, " : L" parts, ") +
                  Utf8ToWide(GroupedNumber(picture->facetsDrawn)) + L" facets" +
                  (options.markFindings ? L", " + Utf8ToWide(GroupedNumber(picture->partsMarked)) + L" marked" : L"") +
                  L"\n";
    }
    WriteToStandardOutput(report);
    return kExitSuccess;
}
