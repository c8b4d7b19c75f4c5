#include "machine/user_configuration.h"

#include <optional>
#include <string>
#include <utility>

#include "machine/component_search.h"
#include "machine/json_document.h"

namespace {

// Finding components again after geometry that holds components of its own
// was assigned may walk the definition once more; all such walks together may
// visit this many values per value of the two documents (plus a fixed
// allowance), which keeps the merge's time proportional to its input.
constexpr std::size_t kIndexWalksPerValue = 32;
constexpr std::size_t kIndexWalkAllowance = 1'000'000;

// The level of "MachineDefinition" in the machine document.
constexpr int kDefinitionLevel = 2;

// The "Models" array of a user configuration, or nullptr when it has none.
const Json::Value* ModelsOf(const Json::Value& configuration)
{
    const Json::Value* user = FindMember(configuration, "UserConfiguration");
    const Json::Value* models = user != nullptr ? FindMember(*user, "Models") : nullptr;
    return models != nullptr && models->isArray() ? models : nullptr;
}

Status InvalidMachine(std::string reason)
{
    return Status::Failure(FailureKind::kInvalidMachine, std::move(reason));
}

// Assigns each model's geometry, finding components through `index`.
Status MergeModels(Json::Value& definition, const Json::Value& models, ComponentIndex& index)
{
    const std::size_t walkBudget =
        kIndexWalksPerValue * (JsonValueCount(definition) + JsonValueCount(models)) + kIndexWalkAllowance;
    const Json::Value null;
    for (const Json::Value& model : models) {
        if (!model.isObject()) {
            continue;
        }
        const Json::Value* guidMember = FindMember(model, "GUID");
        const std::optional<std::string> guid = guidMember != nullptr ? JsonText(*guidMember) : std::string();
        if (!guid || guid->empty()) {
            continue;
        }
        const ComponentIndex::Component* component = index.Find(*guid);
        if (index.WalkedNodes() > walkBudget) {
            return InvalidMachine("the user configuration assigns geometry holding components (objects with a "
                                  "\"GUID\") so often that finding the components again would take too long");
        }
        if (component == nullptr) {
            continue;
        }
        const Json::Value* geometry = FindMember(model, "Geometry");
        // The geometry becomes the component's member, one level below it.
        if (component->level + JsonNestingDepth(geometry != nullptr ? *geometry : null) > kMaxJsonNesting) {
            return InvalidMachine("the geometry that the user configuration assigns to the component " +
                                  QuoteForMessage(*guid) + " would nest the machine deeper than 1000 levels");
        }
        index.ReplaceGeometry(*component, geometry != nullptr ? *geometry : null);
    }
    return {};
}

} // namespace

Status MergeUserConfiguration(Json::Value& document, const Json::Value& configuration, MergeWork* work)
{
    Json::Value* definition = FindMember(document, "MachineDefinition");
    if (definition == nullptr || !definition->isObject()) {
        return InvalidMachine("the machine document has no \"MachineDefinition\" object");
    }
    const Json::Value* models = ModelsOf(configuration);
    if (models == nullptr) {
        return {};
    }
    ComponentIndex index(*definition, kDefinitionLevel);
    Status merged = MergeModels(*definition, *models, index);
    if (work != nullptr) {
        *work = MergeWork{index.Walks(), index.WalkedNodes()};
    }
    return merged;
}
