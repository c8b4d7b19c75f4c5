#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/export/export_test_support.h"

// One component of a test machine and the geometry file its user
// configuration gives it; no file is written when `bytes` is empty.
struct TestPart {
    std::string guid;
    std::string path;  // as the configuration names it, relative to the machine folder
    std::optional<std::string> bytes;
};

// <folder>/Mill.mcfg with one component per part, its user configuration
// <folder>/Mill/config.json assigning each part's path, and the geometry
// files. Returns the document's path.
std::wstring WriteTestMachine(const PortableScratchFolder& scratch, const std::vector<TestPart>& parts,
                              const std::string& folder = "machines");

// An ASCII STL of one triangle, which the check before an export accepts.
inline constexpr char kOneFacetStl[] = "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n"
                                       "   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid part\n";

// A valid binary STL of `facets` triangles of a bumpy surface, about as
// compressible as scanned geometry.
std::string BinaryStl(std::size_t facets);
