#include "machine/machine_geometry_list.h"

#include <set>
#include <string_view>
#include <utility>

#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "machine/geometry_path_rule.h"
#include "machine/json_document.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "machine/user_configuration.h"

namespace {

constexpr std::string_view kDefinitionEntry = "config.json";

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

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

Result<Json::Value> ReadDocument(const std::wstring& path, std::string_view what, bool isConfiguration)
{
    JsonFileRead read = ReadJsonFile(path, kMaxJsonFileBytes);
    if (read.value) {
        return std::move(*read.value);
    }
    if (read.readResult == kWholeFileRead) {
        return Status::Failure(FailureKind::kJsonSyntax, std::string(what) + " " + QuotedPath(path) + " is " + read.why);
    }
    return Status::Failure(isConfiguration && read.readResult == kWholeFileNotReadable
                               ? FailureKind::kMissingConfiguration
                               : FailureKind::kUnreadableFile,
                           "cannot read " + std::string(what) + " " + QuotedPath(path) + ": " + read.why);
}

} // namespace

std::optional<std::uint32_t> ParseGeometryColour(const Json::Value& value)
{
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
        colour = colour << 4 | static_cast<std::uint32_t>(digit);
    }
    return colour;
}

MachineUnit MachineUnitOf(const Json::Value& definition)
{
    const Json::Value* header = FindMember(definition, "Header");
    const Json::Value* units = header != nullptr ? FindMember(*header, "Units") : nullptr;
    const std::optional<std::string> text = units != nullptr ? JsonText(*units) : std::nullopt;
    if (!text) {
        return MachineUnit::kUnknown;
    }
    const std::string unit = Lower(*text);
    if (unit == "mm" || unit.starts_with("millimet")) {
        return MachineUnit::kMillimetre;
    }
    if (unit == "in" || unit.starts_with("inch")) {
        return MachineUnit::kInch;
    }
    return MachineUnit::kUnknown;
}

std::vector<GeometryReference> GeometryReferencesOf(const Json::Value& definition)
{
    std::vector<GeometryReference> references;
    std::set<std::string, std::less<>> seen;
    // Walks without recursion, so that no nesting can exhaust the stack.
    std::vector<const Json::Value*> pending = {&definition};
    std::vector<const Json::Value*> children;
    while (!pending.empty() && references.size() < kMostGeometryReferences) {
        const Json::Value& value = *pending.back();
        pending.pop_back();
        if (const Json::Value* path = FindMember(value, "Path")) {
            const std::optional<std::string> text = JsonText(*path);
            if (text && !text->empty() && *text != kDefinitionEntry && IsGeometryPathInsideMachine(*text) &&
                seen.insert(*text).second) {
                const Json::Value* colour = FindMember(value, "Colour");
                references.push_back({*text, colour != nullptr ? ParseGeometryColour(*colour) : std::nullopt});
            }
        }
        if (value.isObject() || value.isArray()) {
            children.clear();
            for (const Json::Value& child : value) {
                children.push_back(&child);
            }
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    return references;
}

Result<MachineGeometryList> ReadMachineGeometryList(const std::wstring& documentPath)
{
    const MachineDocumentNames names = DeriveMachineDocumentNames(documentPath);
    Result<Json::Value> document = ReadDocument(documentPath, "the machine document", false);
    if (!document) {
        return document.Status();
    }
    Result<Json::Value> configuration =
        ReadDocument(names.machineFolder + L"config.json", "the user configuration", true);
    if (!configuration) {
        return configuration.Status();
    }
    if (Status merged = MergeUserConfiguration(*document, *configuration); !merged) {
        return merged;
    }
    const Json::Value* definition = FindMember(std::as_const(*document), "MachineDefinition");
    if (definition == nullptr || !definition->isObject()) {
        return Status::Failure(FailureKind::kInvalidMachine, "the machine document has no \"MachineDefinition\" object");
    }
    MachineGeometryList list;
    list.machineName = names.machineName;
    list.unit = MachineUnitOf(*definition);
    for (GeometryReference& reference : GeometryReferencesOf(*definition)) {
        MachineGeometryFile file{std::move(reference), {}};
        const std::wstring widePath = Utf8ToWide(file.reference.path);
        for (const std::wstring& candidate :
             {names.machineFolder + widePath, names.containingFolder + L'\\' + widePath}) {
            if (IsReadableFile(candidate)) {
                file.file = candidate;
                break;
            }
        }
        list.files.push_back(std::move(file));
    }
    return list;
}
