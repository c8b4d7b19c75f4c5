/*
 * Runs the geometry analysis for a document and turns its result into console text: each finding
 * becomes a warning on standard error, and with details a fixed-width table of the analysed files
 * goes to standard output. The table counts findings per file by matching each finding's path to
 * the file's path.
 */
#include "console/geometry_report_output.h"

#include <cstdio>
#include <map>

#include "common/text_encoding.h"
#include "console/console_output.h"
#include "machine/machine_geometry_report.h"

namespace {

std::string Coordinate(float value)
{
    char text[32];
    // %.6g keeps at most six significant digits, so 12.3456789 prints as 12.3457.
    std::snprintf(text, sizeof(text), "%.6g", static_cast<double>(value));
    return text;
}

std::string BoxText(const GeometryBounds& box)
{
    if (box.Empty()) {
        return "-";
    }
    std::string text;
    for (const auto* corner : {&box.min, &box.max}) {
        // The first corner opens with "(" and the second with " to (", giving for example "(0, 0,
        // 0) to (10, 5, 2)".
        text += text.empty() ? "(" : " to (";
        text += Coordinate((*corner)[0]) + ", " + Coordinate((*corner)[1]) + ", " + Coordinate((*corner)[2]) + ")";
    }
    return text;
}

std::string Padded(std::string text, std::size_t width, bool right)
{
    if (text.size() < width) {
        // Right alignment puts the spaces in front and left alignment puts them after; text
        // already at or over the width is returned unchanged, so a long value widens its row
        // instead of being cut.
        text.insert(right ? text.begin() : text.end(), width - text.size(), ' ');
    }
    return text;
}

std::wstring DetailsTable(const MachineGeometryReport& report)
{
    std::map<std::string, std::size_t> findingsOf;
    for (const GeometryFinding& finding : report.findings) {
        // A file with no finding reads as zero later, because operator[] inserts a zero count.
        ++findingsOf[finding.path];
    }
    std::size_t nameWidth = 4;
    for (const AnalysedGeometryFile& file : report.files) {
        // The name column fits the longest path plus its two quotes, and is never narrower than
        // the word File.
        nameWidth = std::max(nameWidth, file.path.size() + 2);
    }
    std::string table = Padded("File", nameWidth, false) + "  " + Padded("Facets", 12, true) + "  " +
                        Padded("Bytes", 14, true) + "  " + Padded("Findings", 8, true) + "  Bounding box\n";
    for (const AnalysedGeometryFile& file : report.files) {
        table += Padded("\"" + file.path + "\"", nameWidth, false) + "  " +
                 Padded(GroupedNumber(file.analysis.facets), 12, true) + "  " +
                 Padded(GroupedNumber(file.analysis.bytes), 14, true) + "  " +
                 Padded(std::to_string(findingsOf[file.path]), 8, true) + "  " + BoxText(file.analysis.bounds) + "\n";
    }
    return Utf8ToWide(table);
}

} // namespace

std::size_t PrintGeometryFindings(const std::wstring& documentPath, bool details)
{
    const Result<MachineGeometryReport> report = AnalyseMachineGeometry(documentPath);
    if (!report) {
        // The check's problems already say why the documents cannot be read.
        if (details) {
            ReportError(L"the geometry could not be analysed: " + report.WideReason());
        }
        return 0;
    }
    for (const GeometryFinding& finding : report->findings) {
        ReportError(L"warning: " + Utf8ToWide(DescribeFinding(finding)));
    }
    if (details) {
        WriteToStandardOutput(DetailsTable(*report));
    }
    return report->findings.size();
}
