/*
 * Loads a machine folder's config.json into a JSON tree, makes sure UserConfiguration is an object
 * holding a Models array, and reports any other shape as error text instead. A caller loads, goes
 * on only when error is empty, puts models, then saves; PutModel relies on Models already being an
 * array.
 */
#include "editor_user_configuration.h"

#include <windows.h>

#include <memory>

#include "file_bytes.h"

namespace {

// Entries that are not objects or lack a string GUID never match, so PutModel keeps them.
bool IsModelOf(const Json::Value& model, const std::string& componentGuid)
{
    return model.isObject() && model["GUID"].isString() && model["GUID"].asString() == componentGuid;
}

UserConfiguration Refused(std::string why) { return {Json::Value(), std::move(why)}; }

} // namespace

UserConfiguration LoadUserConfiguration(const std::wstring& path)
{
    UserConfiguration configuration;
    // Any failure to read attributes, not only a missing file, starts from an empty object.
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        configuration.root = Json::Value(Json::objectValue);
    } else {
        const std::optional<std::string> bytes = ReadFileBytes(path);
        if (!bytes) {
            return Refused("config.json cannot be read");
        }
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        std::string errors;
        if (!reader->parse(bytes->data(), bytes->data() + bytes->size(), &configuration.root, &errors) ||
            !configuration.root.isObject()) {
            return Refused("config.json is not a JSON object");
        }
    }
    // operator[] adds a null member when the key is absent; that and an explicit null both become
    // an empty object.
    Json::Value& user = configuration.root["UserConfiguration"];
    if (user.isNull()) {
        user = Json::Value(Json::objectValue);
    }
    if (!user.isObject()) {
        return Refused("\"UserConfiguration\" in config.json is not an object");
    }
    Json::Value& models = user["Models"];
    if (models.isNull()) {
        models = Json::Value(Json::arrayValue);
    }
    if (!models.isArray()) {
        return Refused("\"Models\" in config.json is not an array");
    }
    return configuration;
}

void PutModel(UserConfiguration& configuration, const std::string& componentGuid, const Json::Value& geometry)
{
    Json::Value model(Json::objectValue);
    model["GUID"] = componentGuid;
    model["Geometry"] = geometry;

    // Trace: Models [A1, B, A2] with GUID A gives [new, B]; [B] gives [B, new].
    Json::Value& models = configuration.root["UserConfiguration"]["Models"];
    Json::Value kept(Json::arrayValue);
    bool placed = false;
    for (const Json::Value& existing : models) {
        if (!IsModelOf(existing, componentGuid)) {
            kept.append(existing);
        } else if (!placed) {
            kept.append(model);
            placed = true;
        }
    }
    if (!placed) {
        kept.append(model);
    }
    models = std::move(kept);
}

bool SaveUserConfiguration(const std::wstring& path, const UserConfiguration& configuration)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    return ReplaceFileBytes(path, Json::writeString(writer, configuration.root) + "\n");
}
