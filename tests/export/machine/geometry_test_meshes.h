#pragma once

#include <array>
#include <string>
#include <vector>

#include "machine/stl_facet_stream.h"

// Small meshes made in the tests, and their STL files.
using Corner = std::array<float, 3>;

// A facet whose stored normal follows the order of its corners.
StlFacet FacetOf(const Corner& a, const Corner& b, const Corner& c);

// The twelve facets of an axis-aligned box, facing outwards.
std::vector<StlFacet> BoxFacets(const Corner& low, const Corner& high);

// The same facets with each facet's corners in the other order (normals follow).
std::vector<StlFacet> Flipped(std::vector<StlFacet> facets);

std::string BinaryStlOf(const std::vector<StlFacet>& facets);
std::string AsciiStlOf(const std::vector<StlFacet>& facets);
