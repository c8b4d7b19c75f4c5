// A machine document and a user configuration (the input's bytes before and
// after its first zero byte): the merge and the definition text never crash,
// never recurse past the stack, and the text either reads back as the merged
// document or is refused. A document that the styled layout wrote correctly
// before gives the same text as before. The check before an export passes the
// document exactly when the export takes it, and the geometry files it names
// are stored under names that unpack, one entry per file.
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_name_case.h"
#include "format/archive_entry_path.h"
#include "machine/definition_contents.h"
#include "machine/definition_text.h"
#include "machine/geometry_resolution.h"
#include "machine/json_document.h"
#include "machine/machine_definition.h"
#include "machine/machine_paths.h"
#include "machine/user_configuration.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The check's verdict on the document's own rules: the merge, then the header
// and the definition text as CheckMachine tries them (with a stand-in GUID).
bool CheckPasses(Json::Value document, const Json::Value& configuration)
{
    if (!MergeUserConfiguration(document, configuration)) {
        return false;
    }
    std::wstring guid = L"00000000-0000-0000-0000-000000000000";
    return WriteHeaderAndDefinitionText(document, HeaderSettings{L"", &guid}).Ok();
}

// What the export does with the document, with a GUID of its own.
bool ExportTakes(Json::Value document, const Json::Value& configuration)
{
    std::wstring guid = L"6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const Result<std::string> text = PrepareDefinitionText(document, configuration, HeaderSettings{L"Vertical", &guid});
    FUZZ_EXPECT(text.Ok() || !text.Reason().empty());
    return text.Ok();
}

// Every file the definition names inside the machine has an entry name that
// unpacks below a folder, and no two of them name one file on Windows. The
// folders do not exist, so nothing is read.
void ExpectOneEntryPerFile(const Json::Value& definition)
{
    const GeometryResolution resolution = ResolveGeometry(ListDefinitionContents(definition).geometry,
                                                          DeriveMachineDocumentNames(L"/nonexistent-rigsmith-fuzz/Mill.mcfg"));
    std::vector<std::wstring> stored;
    for (const GeometryFile& file : resolution.files) {
        if (file.place == GeometryPlace::kOutsideMachine) {
            continue;
        }
        FUZZ_EXPECT(file.place == GeometryPlace::kMissing);
        const std::optional<std::wstring> below = EntryPathBelowFolder(file.entryName);
        FUZZ_EXPECT(below.has_value());
        FUZZ_EXPECT(CompareFileNames(*below, L"config.json") != 0);
        for (const std::wstring& other : stored) {
            FUZZ_EXPECT(CompareFileNames(*below, other) != 0);
        }
        stored.push_back(*below);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view documentText = input.substr(0, split);
    const std::string_view configurationText =
        split == std::string_view::npos ? std::string_view("{}") : input.substr(split + 1);

    std::optional<Json::Value> document = ParseJsonDocument(AsBytes(documentText));
    if (!document) {
        return 0;
    }
    const std::optional<Json::Value> configuration = ParseJsonDocument(AsBytes(configurationText));
    if (!configuration) {
        return 0;
    }
    FUZZ_EXPECT(CheckPasses(*document, *configuration) == ExportTakes(*document, *configuration));

    if (const Status merged = MergeUserConfiguration(*document, *configuration); !merged) {
        FUZZ_EXPECT(!merged.Reason().empty());
        return 0;
    }
    FUZZ_EXPECT(JsonNestingDepth(*document) <= kMaxJsonNesting);
    ExpectOneEntryPerFile((*document)["MachineDefinition"]);

    // What the export wrote before: the styled layout, unchecked. It was
    // correct when it read back with the same values (and, as the read-back
    // rule compares them too, the same comments: a trailing "/*/" does not).
    const Json::Value before = *document;
    const std::string styled = Json::StyledWriter().write(before);
    const std::optional<Json::Value> styledReadBack = ParseJsonDocument(AsBytes(styled));
    const bool correctBefore = styledReadBack && *styledReadBack == before && ConfirmDefinitionText(before, styled);

    const Result<std::string> text = WriteDefinitionText(*document);
    if (!text) {
        FUZZ_EXPECT(!text.Reason().empty());
        FUZZ_EXPECT(!correctBefore);
        return 0;
    }
    const std::optional<Json::Value> readBack = ParseJsonDocument(AsBytes(*text));
    FUZZ_EXPECT(readBack && *readBack == *document);
    if (correctBefore) {
        FUZZ_EXPECT(*text == styled);
    }
    return 0;
}
