/*
 * Turns a machine document into the definition text that an export stores. The user configuration
 * is merged in, the "Header" of "MachineDefinition" is updated from HeaderSettings, and the text
 * is written by WriteDefinitionText. PrepareDefinitionText is the merge followed by
 * WriteHeaderAndDefinitionText, and the check calls the latter on its own after reporting the
 * merge.
 */
#include "machine/machine_definition.h"

#include <array>
#include <optional>
#include <utility>

#include "common/text_encoding.h"
#include "machine/definition_text.h"
#include "machine/json_document.h"
#include "machine/user_configuration.h"

namespace {

constexpr std::array<std::wstring_view, 3> kOrientations = {L"Vertical", L"Horizontal", L"Lathe"};

Status UpdateHeader(Json::Value& definition, const HeaderSettings& settings)
{
    // operator[] adds a null "Header" when there is none; that null value becomes an object once a
    // member is set below.
    Json::Value& header = definition["Header"];
    if (!header.isNull() && !header.isObject()) {
        return Status::Failure(FailureKind::kInvalidMachine, "the machine's \"Header\" is not an object");
    }
    if (settings.guid != nullptr) {
        if (!settings.guid->empty()) {
            header["GUID"] = WideToUtf8(*settings.guid);
        } else {
            const Json::Value* current = FindMember(std::as_const(header), "GUID");
            // A missing GUID counts as empty text, while a GUID that is an object or an array has
            // no text and fails.
            const std::optional<std::string> text = current != nullptr ? JsonText(*current) : std::string();
            if (!text) {
                return Status::Failure(FailureKind::kInvalidMachine, "the machine's \"GUID\" is not text");
            }
            *settings.guid = Utf8ToWide(*text);
        }
    }
    // Only an exact, case-sensitive match with one of the three names writes "Orientation"; any
    // other text leaves it as it is.
    for (const std::wstring_view known : kOrientations) {
        if (settings.orientation == known) {
            header["Orientation"] = WideToUtf8(known);
        }
    }
    return {};
}

} // namespace

Result<std::string> PrepareDefinitionText(Json::Value& document, const Json::Value& configuration,
                                          const HeaderSettings& header)
{
    if (Status merged = MergeUserConfiguration(document, configuration); !merged) {
        return merged;
    }
    return WriteHeaderAndDefinitionText(document, header);
}

Result<std::string> WriteHeaderAndDefinitionText(Json::Value& document, const HeaderSettings& header)
{
    Json::Value* definition = FindMember(document, "MachineDefinition");
    if (definition == nullptr || !definition->isObject()) {
        return Status::Failure(FailureKind::kInvalidMachine, "the machine document has no \"MachineDefinition\" object");
    }
    if (Status updated = UpdateHeader(*definition, header); !updated) {
        return updated;
    }
    return WriteDefinitionText(document);
}
