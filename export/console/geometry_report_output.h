#pragma once

#include <string>

// rigsmith check's geometry findings: analyses the machine's geometry files
// and prints each finding on standard output as a line that begins with
// "warning: ", and with `details` a table of the files (facets, size,
// bounding box, findings). Findings are about the geometry's quality and never
// count as the check's problems (nor change its exit code). Returns the
// number of findings; says on standard error when the analysis could not run.
std::size_t PrintGeometryFindings(const std::wstring& documentPath, bool details);
