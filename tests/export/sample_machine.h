#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/export/export_test_support.h"

// A small machine: <folder>/Mill.mcfg, its user configuration in
// <folder>/Mill/config.json assigning parts\base.stl to the base, and that
// geometry file. Returns the document's path.
std::wstring WriteSampleMachine(const PortableScratchFolder& scratch, std::string_view folder = "machines");

inline constexpr wchar_t kSampleGuid[] = L"6F9619FF-8B86-D011-B42D-00C04FC964FF";
inline constexpr char kSampleGeometry[] = "solid base\nendsolid base\n";

// STL files for the checks of geometry.

// One ASCII facet, its first vertex's z as given (a number, or not).
std::string AsciiStlFacet(std::string_view z = "0");

// A binary STL: an 80-byte header, the facet count it claims, then `facets`
// records of 50 bytes whose twelve floats are all `value`.
std::string BinaryStl(std::uint32_t countInHeader, std::size_t facets, float value = 1.0f,
                      std::string_view header = "binary header");
