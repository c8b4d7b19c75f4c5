/*
 * Turns what one pass measured in each geometry file into warnings for the user. Per-file findings
 * come from the counts of its GeometryFileAnalysis. Scale findings compare each part's largest
 * extent with the median of the other parts, and the whole machine's box with limits for its unit.
 * FindGeometryProblems runs ScaleFindings once over all files, then for each file appends its own
 * findings followed by its scale finding, and puts the finding about the whole machine last with
 * an empty path. Numbers in the texts go through GroupedNumber and Length, so they read alike.
 */
#include "machine/geometry_findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// How far from the other parts a part's size must be before a unit mistake is
// suspected (an inch part as large as the others is 25.4 times smaller), and
// how near the factor must bring it back: parts of one machine differ in size
// by up to ten times (a vise beside a column), but hardly ever by 25.
constexpr double kOutOfProportion = 25;
// A corrected ratio counts as back in proportion when it lies between 1/10 and 10 times the
// others.
constexpr double kBackInProportion = 10;
constexpr double kInchFactor = 25.4;
constexpr double kMetreFactor = 1000;
// A millimetre machine smaller than this across, or an inch machine larger,
// is probably drawn in the other unit.
constexpr double kSmallestMillimetreMachine = 50;
constexpr double kLargestInchMachine = 1000;

std::string Plural(std::uint64_t count, const std::string& one, const std::string& many)
{
    // Counts get thousands separators, and the singular text is used only for exactly one:
    // Plural(1204, "open edge", "open edges") gives "1,204 open edges".
    return GroupedNumber(count) + " " + (count == 1 ? one : many);
}

std::string Length(double value)
{
    char text[64];
    // Larger values get fewer decimals: 1234.6 prints "1235", 12.34 prints "12.3", and 0.01234
    // prints "0.0123" with three significant digits.
    std::snprintf(text, sizeof(text), value >= 100 ? "%.0f" : value >= 1 ? "%.1f" : "%.3g", value);
    return text;
}

std::string UnitName(MachineUnit unit)
{
    // Any unit other than inch or millimetre is named only "units".
    return unit == MachineUnit::kInch ? "in" : unit == MachineUnit::kMillimetre ? "mm" : "units";
}

void FileFindings(const AnalysedGeometryFile& file, MachineUnit unit, std::vector<GeometryFinding>& findings)
{
    const GeometryFileAnalysis& a = file.analysis;
    const auto add = [&](std::string text) { findings.push_back({file.path, std::move(text)}); };
    if (a.facets == 0) {
        return; // the check says the file is no valid STL
    }
    // When corners were not joined, the edge and shell counts stay 0, so this finding is the only
    // one about the part's closedness.
    if (!a.cornersJoined) {
        add("its " + Plural(a.facets, "facet shares", "facets share") +
            " almost no corners (a loose set of triangles), so the part is not a closed solid: the simulator can "
            "show it see-through and cannot check it for collisions");
    }
    if (a.openEdges > 0) {
        add(Plural(a.openEdges, "open edge", "open edges") +
            "; the part is not closed, so the simulator can show it see-through and cannot check it for collisions");
    }
    if (a.overSharedEdges > 0) {
        add(Plural(a.overSharedEdges, "edge is", "edges are") +
            " shared by more than two facets; the part is not a simple closed solid, so collision checks with it "
            "can go wrong");
    }
    if (a.windingConflicts > 0) {
        add(Plural(a.windingConflicts, "edge lies", "edges lie") +
            " between facets whose corners run in opposite orders (flipped facets); the simulator can show those "
            "facets black or see-through");
    }
    if (a.insideOutShells > 0) {
        add(GroupedNumber(a.insideOutShells) + " of its " + Plural(a.closedShells, "closed shell", "closed shells") +
            (a.insideOutShells == 1 ? " is" : " are") +
            " inside out (the facets face inwards); the simulator shows them dark and can take their inside for "
            "the outside");
    }
    if (a.reversedNormals > 0) {
        add(Plural(a.reversedNormals, "facet stores a normal", "facets store normals") +
            " that point against the order of their corners; the simulator can shade them black");
    }
    if (a.degenerateFacets > 0) {
        add(Plural(a.degenerateFacets, "degenerate facet", "degenerate facets") +
            " (no area, a repeated corner or a corner that is no number); they add nothing to the part and can "
            "upset collision checks");
    }
    if (a.facets > kManyFacets) {
        add(Plural(a.facets, "facet", "facets") + "; a part with more than " + GroupedNumber(kManyFacets) +
            " makes the simulator slow, so a coarser tessellation would help");
    }
    // Only an inch machine converts; millimetre and unitless extents are compared as they are. An
    // inch part 2000 across is 50,800 mm, which is past the 50,000 mm limit.
    const double millimetres = a.bounds.LargestExtent() * (unit == MachineUnit::kInch ? kInchFactor : 1.0);
    if (millimetres > kLargestMachineMillimetres) {
        add(Length(a.bounds.LargestExtent()) + " " + UnitName(unit) +
            " across; no machine tool is that large, so its unit or scale is probably wrong");
    }
}

// The median largest extent of every part but `except`, leaving out parts of size 0. For example,
// sizes {100, 200, 4} without index 2 give (100 + 200) / 2 = 150. The result is 0 when no other
// part has a size.
double MedianOfOthers(const std::vector<double>& sizes, std::size_t except)
{
    std::vector<double> others;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i != except && sizes[i] > 0) {
            others.push_back(sizes[i]);
        }
    }
    if (others.empty()) {
        return 0;
    }
    std::sort(others.begin(), others.end());
    const std::size_t middle = others.size() / 2;
    return others.size() % 2 == 1 ? others[middle] : (others[middle - 1] + others[middle]) / 2;
}

// The factor (25.4 or 1000) that brings a part `ratio` times the size of the
// others back in proportion, if one does: the one that brings it nearest.
std::optional<double> UnitFactor(double ratio)
{
    std::optional<double> best;
    double bestDistance = 0;
    for (const double factor : {kInchFactor, kMetreFactor}) {
        const double corrected = ratio * factor;
        // The log of the corrected ratio measures its distance from equal size, alike for too
        // large and too small. A part at 0.04 of the others gives 1.016 with 25.4 and 40 with
        // 1000, so only 25.4 lies within 1/10..10 and is chosen. At 0.001, only 1000 brings it
        // back (to 1).
        const double distance = std::abs(std::log(corrected));
        if (corrected >= 1 / kBackInProportion && corrected <= kBackInProportion && (!best || distance < bestDistance)) {
            best = factor;
            bestDistance = distance;
        }
    }
    return best;
}

// Per file, the finding about its scale, if any; the whole machine's last.
std::vector<std::optional<std::string>> ScaleFindings(const std::vector<AnalysedGeometryFile>& files, MachineUnit unit)
{
    // One slot per file, plus one at the end for the machine as a whole.
    std::vector<std::optional<std::string>> findings(files.size() + 1);
    std::vector<double> sizes;
    GeometryBounds machine;
    for (const AnalysedGeometryFile& file : files) {
        sizes.push_back(file.analysis.bounds.LargestExtent());
        // The machine's box joins the boxes of all files, so its extent spans all parts together.
        machine.AddBox(file.analysis.bounds);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const double others = MedianOfOthers(sizes, i);
        // A part with no size, or one with no sized part to compare with, gets no scale finding.
        if (sizes[i] <= 0 || others <= 0) {
            continue;
        }
        const double ratio = sizes[i] / others;
        const std::string sizes_text = " (" + Length(sizes[i]) + " against " + Length(others) + " across)";
        // A unitless machine is treated as millimetres here. A part below 1/25 of the others is
        // reported only when 25.4 or 1000 brings it within ten times of them.
        if (ratio < 1 / kOutOfProportion && unit != MachineUnit::kInch) {
            if (const std::optional<double> factor = UnitFactor(ratio)) {
                findings[i] = "about " + std::string(*factor == kInchFactor ? "25.4" : "1000") +
                              " times smaller than the rest of the machine" + sizes_text + "; it is probably drawn in " +
                              (*factor == kInchFactor ? "inches" : "metres") + " in a millimetre machine";
            }
        } else if (ratio > kOutOfProportion && unit == MachineUnit::kInch) {
            // The comparison is false when no factor fits, and metres are never suggested for an
            // inch machine. A part 30 times larger gives 25.4 / 30 ≈ 0.85 and is reported.
            if (UnitFactor(1 / ratio) == kInchFactor) {
                findings[i] = "about 25.4 times larger than the rest of the machine" + sizes_text +
                              "; it is probably drawn in millimetres in an inch machine";
            }
        }
    }
    const double across = machine.LargestExtent();
    // Only a machine stated in millimetres gets the too-small check; across > 0 skips a machine
    // whose files have no finite corners.
    if (unit == MachineUnit::kMillimetre && across > 0 && across < kSmallestMillimetreMachine) {
        findings.back() = "the whole machine is only " + Length(across) +
                          " mm across; its geometry is probably drawn in inches or metres";
    } else if (unit == MachineUnit::kInch && across > kLargestInchMachine) {
        findings.back() = "the whole machine is " + Length(across) +
                          " inches across; its geometry is probably drawn in millimetres";
    }
    return findings;
}

} // namespace

std::string GroupedNumber(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit at which a multiple of three digits remain, counting that
        // digit. "1234567" gets commas before index 1 (6 remain) and index 4 (3 remain).
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

std::vector<GeometryFinding> FindGeometryProblems(const std::vector<AnalysedGeometryFile>& files, MachineUnit unit)
{
    std::vector<std::optional<std::string>> scale = ScaleFindings(files, unit);
    std::vector<GeometryFinding> findings;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each file's own findings come first, then its scale finding, so all findings about one
        // file stay together in the order the files were given.
        FileFindings(files[i], unit, findings);
        if (scale[i]) {
            findings.push_back({files[i].path, std::move(*scale[i])});
        }
    }
    if (scale.back()) {
        // The machine's finding has no path, which DescribeFinding shows as the text alone.
        findings.push_back({"", std::move(*scale.back())});
    }
    return findings;
}

std::string DescribeFinding(const GeometryFinding& finding)
{
    return finding.path.empty() ? finding.text : "\"" + finding.path + "\": " + finding.text;
}
