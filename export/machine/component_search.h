#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The first object, in pre-order (an object before its members, members in
// ascending byte order of their names, array elements in index order), whose
// member "GUID" as text equals `guid` byte for byte; nullptr when there is none.
// A "GUID" that is an object or an array matches nothing. The result points
// into `value`.
Json::Value* FindComponentByGuid(Json::Value& value, std::string_view guid);

// The non-empty "GUID" text of a component (an object with a "GUID" member
// that is not an object or an array); empty for anything else.
std::string ComponentGuidOf(const Json::Value& value);

// The components of a machine definition by GUID, each GUID's in search order,
// so that assigning the geometry of many models costs one walk of the
// definition rather than one per model. Pointers stay valid while the tree is
// changed only through ReplaceGeometry.
class ComponentIndex {
public:
    struct Component {
        Json::Value* value = nullptr;
        int level = 0; // nesting level in the whole document (its root is 1)
    };

    // `definitionLevel`: the level of `definition` in its document.
    ComponentIndex(Json::Value& definition, int definitionLevel);

    // What FindComponentByGuid(definition, guid) would find; nullptr when nothing.
    const Component* Find(const std::string& guid);

    // Sets the component's "Geometry" to `geometry` (a copy of it) and keeps
    // the index right: components inside the old geometry leave it, those
    // inside the new one join it. `component` is a result of Find.
    void ReplaceGeometry(const Component& component, const Json::Value& geometry);

    // Nodes visited so far to build and rebuild the index.
    std::size_t WalkedNodes() const { return walkedNodes_; }
    // Walks of the whole definition made so far to build and rebuild the index.
    std::size_t Walks() const { return walks_; }

private:
    void Rebuild();

    Json::Value& definition_;
    int definitionLevel_;
    std::unordered_map<std::string, std::vector<Component>> components_;
    bool stale_ = true;
    std::size_t walkedNodes_ = 0;
    std::size_t walks_ = 0;
};
