#include "machine/component_search.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "machine/json_document.h"
#include "machine/json_walk.h"

// JsonCpp keeps object members in a map ordered by memcmp of their names, so
// iterating a Value visits them in ascending byte order. The walks hold their
// path on the heap: a document is as deep as its reader allows, and a merged
// one may be deeper than a stack of recursive calls can follow.

std::string ComponentGuidOf(const Json::Value& value)
{
    const Json::Value* member = FindMember(value, "GUID");
    if (member == nullptr) {
        return {};
    }
    return JsonText(*member).value_or(std::string());
}

Json::Value* FindComponentByGuid(Json::Value& value, std::string_view guid)
{
    Json::Value* found = nullptr;
    WalkPreOrder(value, [&](Json::Value& node, int) {
        if (found != nullptr) {
            return false;
        }
        if (const Json::Value* member = FindMember(std::as_const(node), "GUID")) {
            const std::optional<std::string> text = JsonText(*member);
            if (text && *text == guid) {
                found = &node;
                return false;
            }
        }
        return true;
    });
    return found;
}

namespace {

constexpr std::size_t kSharedGuidScanLimit = 64;

} // namespace

ComponentIndex::ComponentIndex(Json::Value& definition, int definitionLevel)
    : definition_(definition), definitionLevel_(definitionLevel)
{
}

void ComponentIndex::Rebuild()
{
    components_.clear();
    ++walks_;
    WalkPreOrder(definition_, [&](Json::Value& node, int level) {
        ++walkedNodes_;
        std::string guid = ComponentGuidOf(node);
        if (!guid.empty()) {
            components_[std::move(guid)].push_back(Component{&node, definitionLevel_ + level - 1});
        }
        return true;
    });
    stale_ = false;
}

const ComponentIndex::Component* ComponentIndex::Find(const std::string& guid)
{
    if (stale_) {
        Rebuild();
    }
    const auto found = components_.find(guid);
    return found == components_.end() || found->second.empty() ? nullptr : &found->second.front();
}

void ComponentIndex::ReplaceGeometry(const Component& component, const Json::Value& geometry)
{
    const Component host = component; // `component` lives in the index, which changes below
    // Components inside the old geometry are about to be destroyed. A GUID
    // that many components share is cheaper to find again by a new walk than
    // to search each time.
    if (const Json::Value* old = FindMember(std::as_const(*host.value), "Geometry"); old != nullptr && !stale_) {
        WalkPreOrder(*old, [&](const Json::Value& node, int) {
            const std::string guid = ComponentGuidOf(node);
            if (!guid.empty()) {
                std::vector<Component>& known = components_[guid];
                if (known.size() > kSharedGuidScanLimit) {
                    stale_ = true;
                    return false;
                }
                std::erase_if(known, [&](const Component& c) { return c.value == &node; });
            }
            return true;
        });
    }
    Json::Value& placed = (*host.value)["Geometry"];
    placed = geometry;
    // New components with a GUID that nothing else has simply join; where the
    // GUID is known elsewhere, only a walk of the whole definition tells which
    // comes first in search order.
    if (stale_) {
        return;
    }
    std::unordered_set<std::string> introduced;
    WalkPreOrder(placed, [&](Json::Value& node, int level) {
        if (stale_) {
            return false;
        }
        std::string guid = ComponentGuidOf(node);
        if (!guid.empty()) {
            std::vector<Component>& known = components_[guid];
            if (!known.empty() && !introduced.contains(guid)) {
                stale_ = true;
                return false;
            }
            introduced.insert(std::move(guid));
            known.push_back(Component{&node, host.level + level});
        }
        return true;
    });
}
