/*
 * Takes the export's geometry list, analyses each file that has a disk path one after another,
 * then looks for problems across the analysed files in the machine's unit.
 */
#include "machine/machine_geometry_report.h"

#include <utility>

Result<MachineGeometryReport> AnalyseMachineGeometry(const std::wstring& documentPath,
                                                     const std::function<bool()>& keepGoing)
{
    Result<MachineGeometryList> list = ReadMachineGeometryList(documentPath);
    if (!list) {
        return list.Status();
    }
    MachineGeometryReport report;
    report.unit = list->unit;
    for (const MachineGeometryFile& file : list->files) {
        if (file.file.empty()) {
            continue;
        }
        Result<GeometryFileAnalysis> analysis = AnalyseGeometryFile(file.file, keepGoing);
        // Cancelling ends the whole analysis, while any other failure only drops that one file
        // from the report.
        if (analysis.Kind() == FailureKind::kCancelled) {
            return analysis.Status();
        }
        if (analysis) {
            report.files.push_back({file.reference.path, std::move(*analysis)});
        }
    }
    report.findings = FindGeometryProblems(report.files, report.unit);
    return report;
}
