/*
 * Copies per-component geometry from a user configuration into a machine document's
 * "MachineDefinition". The path overload reads and parses the file, then hands it to the second
 * overload. That overload looks up each model's GUID among the components and overwrites that
 * component's "Geometry".
 */
#include "user_configuration.h"

#include <optional>

#include "component_search.h"
#include "export_failure.h"
#include "json_document.h"
#include "text_encoding.h"
#include "whole_file.h"

namespace {

// The "Models" array of a user configuration, or nullptr when it has none.
const Json::Value* ModelsOf(const Json::Value& configuration)
{
    const Json::Value* user = FindMember(configuration, "UserConfiguration");
    const Json::Value* models = user != nullptr ? FindMember(*user, "Models") : nullptr;
    return models != nullptr && models->isArray() ? models : nullptr;
}

} // namespace

bool MergeUserConfiguration(Json::Value& document, const std::wstring& configurationPath, std::string* failure)
{
    // The document is checked before the file is read, so a bad document fails without touching
    // the disk.
    Json::Value* definition = FindMember(document, "MachineDefinition");
    if (definition == nullptr || !definition->isObject()) {
        return Fail(failure, "the machine document has no \"MachineDefinition\" object");
    }
    Bytes bytes;
    const int read = ReadWholeFile(configurationPath, bytes);
    // Any result other than a whole read fails, an empty file included.
    if (read != kWholeFileRead) {
        return Fail(failure, DescribeReadFailure(read, configurationPath));
    }
    const std::optional<Json::Value> configuration = ParseJsonDocument(bytes);
    if (!configuration) {
        return Fail(failure, "the user configuration " + WideToUtf8(configurationPath) + " is not valid JSON");
    }
    return MergeUserConfiguration(document, *configuration, failure);
}

bool MergeUserConfiguration(Json::Value& document, const Json::Value& configuration, std::string* failure)
{
    Json::Value* definition = FindMember(document, "MachineDefinition");
    if (definition == nullptr || !definition->isObject()) {
        return Fail(failure, "the machine document has no \"MachineDefinition\" object");
    }
    const Json::Value* models = ModelsOf(configuration);
    if (models == nullptr) {
        return true;
    }
    for (const Json::Value& model : *models) {
        if (!model.isObject()) {
            continue;
        }
        const Json::Value* guidMember = FindMember(model, "GUID");
        // A missing "GUID" becomes empty text and one JsonText cannot turn into text becomes no
        // value; both are skipped.
        const std::optional<std::string> guid = guidMember != nullptr ? JsonText(*guidMember) : std::string();
        if (!guid || guid->empty()) {
            continue;
        }
        if (Json::Value* component = FindComponentByGuid(*definition, *guid)) {
            const Json::Value* geometry = FindMember(model, "Geometry");
            (*component)["Geometry"] = geometry != nullptr ? *geometry : Json::Value();
        }
    }
    return true;
}
