/*
 * Lists what a machine definition names: each "Path" with the GUID of its nearest component and
 * its parsed "Colour", plus every non-empty GUID in first-appearance order with its count.
 * ListDefinitionContents walks the tree with an explicit stack, and each pending value carries its
 * component as an index into a growing list of GUIDs. ParseGeometryColour reads the colour beside
 * a path.
 */
#include "machine/definition_contents.h"

#include <optional>
#include <string_view>
#include <utility>

#include "machine/json_document.h"

namespace {

std::optional<std::string> TextMember(const Json::Value& value, std::string_view name)
{
    const Json::Value* member = FindMember(value, name);
    return member != nullptr ? JsonText(*member) : std::nullopt;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<std::uint32_t> ParseGeometryColour(const Json::Value& value)
{
    // A number is taken only when it is unsigned and at most 0xFFFFFF. Any other value that is not
    // a string is refused.
    if (value.isUInt() && value.asUInt() <= 0xFFFFFFu) {
        return value.asUInt();
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    std::string_view text(value.asCString());
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    } else if (text.starts_with("#")) {
        text.remove_prefix(1);
    }
    if (text.size() != 6) {
        return std::nullopt;
    }
    std::uint32_t colour = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        // Each digit adds four bits, so "#1A2B3C" builds up to 0x1A2B3C. Exactly six digits fill
        // 24 bits and can never overflow.
        colour = colour << 4 | static_cast<std::uint32_t>(digit);
    }
    return colour;
}


DefinitionContents ListDefinitionContents(const Json::Value& definition)
{
    DefinitionContents contents;
    // Entry 0 is the empty GUID, which is the component of every value outside all components.
    std::vector<std::string> components = {std::string()};
    struct Place {
        const Json::Value* value;
        std::size_t component; // index into `components`
    };
    std::vector<Place> pending = {{&definition, 0}};
    std::vector<const Json::Value*> children;
    while (!pending.empty()) {
        const Place place = pending.back();
        pending.pop_back();
        const Json::Value& value = *place.value;
        std::size_t component = place.component;
        // An object with a GUID becomes the component of itself and of everything below it, so its
        // own "Path" takes that GUID. A repeated GUID gets a new entry each time, so entries never
        // collide.
        if (const std::optional<std::string> guid = TextMember(value, "GUID"); guid && !guid->empty()) {
            if (contents.guidCounts[*guid]++ == 0) {
                contents.guidsInOrder.push_back(*guid);
            }
            components.push_back(*guid);
            component = components.size() - 1;
        }
        if (std::optional<std::string> path = TextMember(value, "Path")) {
            const Json::Value* colour = FindMember(value, "Colour");
            contents.geometry.push_back({std::move(*path), components[component],
                                         colour != nullptr ? ParseGeometryColour(*colour) : std::nullopt});
        }
        if (value.isObject() || value.isArray()) {
            children.clear();
            for (const Json::Value& child : value) {
                children.push_back(&child);
            }
            // Children are pushed in reverse, so the first child is popped first and the walk
            // stays in pre-order.
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                pending.push_back({*child, component});
            }
        }
    }
    return contents;
}
