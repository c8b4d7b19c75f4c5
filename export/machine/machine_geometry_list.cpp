/*
 * Lists the geometry files that a merged machine definition names, as the export would store them,
 * and reads the machine's unit of length. ReadMachineGeometryList reads the document and its user
 * configuration, merges them, and resolves each geometry path through ResolveGeometry. It keeps
 * every file that is not outside the machine, giving a disk path only to files that were found.
 * GeometryReferencesOf applies the same naming and skipping rules by name alone, without touching
 * the disk.
 */
#include "machine/machine_geometry_list.h"

#include <set>
#include <string_view>
#include <utility>

#include "common/file_name_case.h"
#include "common/text_encoding.h"
#include "machine/geometry_path_rule.h"
#include "machine/geometry_resolution.h"
#include "machine/json_document.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "machine/user_configuration.h"

namespace {

// ASCII letters only; bytes of any other letter are left as they are.
std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

MachineUnit MachineUnitOf(const Json::Value& definition)
{
    const Json::Value* header = FindMember(definition, "Header");
    const Json::Value* units = header != nullptr ? FindMember(*header, "Units") : nullptr;
    const std::optional<std::string> text = units != nullptr ? JsonText(*units) : std::nullopt;
    if (!text) {
        return MachineUnit::kUnknown;
    }
    const std::string unit = Lower(*text);
    // "MM" and "Millimetres" give kMillimetre and "Inches" gives kInch. A number such as 25 has
    // the text "25" and gives kUnknown.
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
    // No folder: only the names are wanted, never a look at the disk.
    std::vector<GeometryReference> references;
    std::set<std::wstring, FileNameLess> seen;
    for (const GeometryReference& reference : ListDefinitionContents(definition).geometry) {
        // The bound counts files kept, not references read, so duplicates and skipped paths do not
        // use it up.
        if (references.size() >= kMostGeometryFiles) {
            break;
        }
        const std::optional<std::string> entry = GeometryEntryName(reference.path);
        // Duplicates are detected by comparing wide entry names under FileNameLess, so spellings
        // whose entry names compare equal are kept once, as the first.
        if (!entry || *entry == kDefinitionEntry || !IsGeometryPathInsideMachine(reference.path) ||
            !seen.insert(Utf8ToWide(*entry)).second) {
            continue;
        }
        GeometryReference named = reference;
        // The reference keeps its component but carries the normalised entry name instead of the
        // path as written.
        named.path = *entry;
        references.push_back(std::move(named));
    }
    return references;
}

Result<MachineGeometryList> ReadMachineGeometryList(const std::wstring& documentPath)
{
    const MachineDocumentNames names = DeriveMachineDocumentNames(documentPath);
    Result<MachineDocuments> documents = ReadMachineDocuments(documentPath, names.machineFolder);
    if (!documents) {
        return documents.Status();
    }
    if (Status merged = MergeUserConfiguration(documents->document, documents->configuration); !merged) {
        return merged;
    }
    const Json::Value* definition = FindMember(std::as_const(documents->document), "MachineDefinition");
    if (definition == nullptr || !definition->isObject()) {
        return Status::Failure(FailureKind::kInvalidMachine, "the machine document has no \"MachineDefinition\" object");
    }
    // Resolved from the merged definition, so the geometry coming from the user configuration is
    // included.
    const GeometryResolution resolution = ResolveGeometry(ListDefinitionContents(*definition).geometry, names);
    MachineGeometryList list;
    list.machineName = names.machineName;
    list.unit = MachineUnitOf(*definition);
    for (const GeometryFile& file : resolution.files) {
        if (file.place == GeometryPlace::kOutsideMachine) {
            continue;
        }
        GeometryReference reference = file.reference;
        reference.path = file.entryName;
        // A file that is missing, unreadable or too large keeps its place in the list, with an
        // empty disk path.
        list.files.push_back({std::move(reference), file.place == GeometryPlace::kFound ? file.path : std::wstring()});
    }
    return list;
}
