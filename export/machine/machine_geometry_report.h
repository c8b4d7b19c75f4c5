#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/status.h"
#include "machine/geometry_findings.h"
#include "machine/machine_geometry_list.h"

// The geometry analysis of a whole machine, for the check.
struct MachineGeometryReport {
    MachineUnit unit = MachineUnit::kUnknown;
    std::vector<AnalysedGeometryFile> files; // those found and read, in the export's order
    std::vector<GeometryFinding> findings;
};

// Measures every geometry file that exporting the machine document would
// store (ReadMachineGeometryList), one file after the other, each in one
// streaming pass (so memory stays within GeometryFileAnalyzer's allowance for
// the largest file), and finds what is wrong with them. Files that are missing
// or cannot be read are passed over: the check reports them as problems.
// `keepGoing` is asked after every megabyte read; false stops (kCancelled).
// Fails as ReadMachineGeometryList does.
Result<MachineGeometryReport> AnalyseMachineGeometry(const std::wstring& documentPath,
                                                     const std::function<bool()>& keepGoing = {});
