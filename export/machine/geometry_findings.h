#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/geometry_analysis.h"
#include "machine/machine_geometry_list.h"

// A geometry file of the machine and what one pass over it measured.
struct AnalysedGeometryFile {
    std::string path; // as the machine names it (UTF-8)
    GeometryFileAnalysis analysis;
};

// Something about the geometry's quality that the user should know before the
// simulator shows it. Findings never stop an export: they are warnings, apart
// from the check's problems (which make an export differ from the machine).
struct GeometryFinding {
    std::string path; // the file it concerns; empty for the whole machine
    std::string text; // what it means for the user, one sentence without a closing period
};

// Parts with more facets than this make the simulator slow.
inline constexpr std::uint64_t kManyFacets = 1'000'000;
// No machine tool is longer than this many millimetres (50 m).
inline constexpr double kLargestMachineMillimetres = 50'000;

// The findings about each file (open or over-shared edges, winding that
// disagrees between neighbours, inside-out shells, reversed normals,
// degenerate facets, very many facets) and about scale across the machine: a
// part more than 25 times smaller than the median of the other parts (in a
// millimetre machine or one without a unit) that 25.4 or 1000 brings within
// ten times of it, or, in an inch machine, more than 25 times larger that
// 25.4 brings back so; a machine far too small for its unit; anything larger
// than any machine tool. Files in the order given, the machine's last.
std::vector<GeometryFinding> FindGeometryProblems(const std::vector<AnalysedGeometryFile>& files, MachineUnit unit);

// "\"parts\\base.stl\": 1,204 open edges; ...", or the text alone for the machine.
std::string DescribeFinding(const GeometryFinding& finding);

// 1234567 as "1,234,567".
std::string GroupedNumber(std::uint64_t value);
