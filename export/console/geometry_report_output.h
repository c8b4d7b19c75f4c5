#pragma once

#include <string>

// rigsmith check's geometry findings: analyses the machine's geometry files
// and prints each finding on standard error as "rigsmith: warning: ...", and
// with `details` a table of the files (facets, size, bounding box, findings)
// on standard output. Findings are about the geometry's quality and never
// count as the check's problems (which go to standard output), nor change its
// exit code. Returns the number of findings.
std::size_t PrintGeometryFindings(const std::wstring& documentPath, bool details);
