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

} // namespace

DefinitionContents ListDefinitionContents(const Json::Value& definition)
{
    DefinitionContents contents;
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
        if (const std::optional<std::string> guid = TextMember(value, "GUID"); guid && !guid->empty()) {
            if (contents.guidCounts[*guid]++ == 0) {
                contents.guidsInOrder.push_back(*guid);
            }
            components.push_back(*guid);
            component = components.size() - 1;
        }
        if (std::optional<std::string> path = TextMember(value, "Path")) {
            contents.geometry.push_back({std::move(*path), components[component]});
        }
        if (value.isObject() || value.isArray()) {
            children.clear();
            for (const Json::Value& child : value) {
                children.push_back(&child);
            }
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                pending.push_back({*child, component});
            }
        }
    }
    return contents;
}
