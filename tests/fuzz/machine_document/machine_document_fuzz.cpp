// A machine document and a user configuration (the input's bytes before and
// after its first zero byte): the merge and the definition text never crash,
// never recurse past the stack, and the text either reads back as the merged
// document or is refused. A document that the styled layout wrote correctly
// before gives the same text as before.
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive_entry_path.h"
#include "machine/component_search.h"
#include "machine/definition_text.h"
#include "machine/geometry_path_rule.h"
#include "machine/json_document.h"
#include "machine/user_configuration.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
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
    if (const Status merged = MergeUserConfiguration(*document, *configuration); !merged) {
        FUZZ_EXPECT(!merged.Reason().empty());
        return 0;
    }
    FUZZ_EXPECT(JsonNestingDepth(*document) <= kMaxJsonNesting);

    std::vector<std::string> paths;
    CollectGeometryPaths((*document)["MachineDefinition"], paths);
    for (const std::string& path : paths) {
        FUZZ_EXPECT(!IsGeometryPathInsideMachine(path) || EntryPathBelowFolder(path).has_value());
    }

    // What the export wrote before: the styled layout, unchecked.
    const Json::Value before = *document;
    const std::string styled = Json::StyledWriter().write(before);
    const std::optional<Json::Value> styledReadBack = ParseJsonDocument(AsBytes(styled));
    const bool correctBefore = styledReadBack && *styledReadBack == before;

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
