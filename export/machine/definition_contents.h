#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <vector>

// A "Path" of a machine definition as written, and the GUID of the nearest
// object around it (itself included) that has one: the component that names
// the file (empty when none does).
struct GeometryReference {
    std::string path;
    std::string component;
    std::optional<std::uint32_t> colour; // 0xRRGGBB from the "Colour" beside the "Path", when it is one
};

// A colour as machine documents store it: "0xRRGGBB" (or "#RRGGBB"), either
// case, or a number up to 0xFFFFFF.
std::optional<std::uint32_t> ParseGeometryColour(const Json::Value& value);

// What a definition names, in the export's order: objects before their
// members, members in ascending byte order of their names, elements in order.
struct DefinitionContents {
    std::vector<GeometryReference> geometry; // every "Path" that has text (see JsonText)
    std::vector<std::string> guidsInOrder;   // each non-empty GUID, at its first appearance
    std::map<std::string, std::size_t> guidCounts;
};

// One walk of the definition, without recursion, so that no nesting can
// exhaust the stack.
DefinitionContents ListDefinitionContents(const Json::Value& definition);
