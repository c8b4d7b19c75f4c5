#include "machine/geometry_path_rule.h"

#include "format/archive_entry_path.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The path without its "." parts, each with the separator after it.
std::string WithoutCurrentFolderParts(std::string_view path)
{
    std::string kept;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) {
            ++end;
        }
        const std::string_view part = path.substr(start, end - start);
        const std::size_t next = end < path.size() ? end + 1 : end;
        if (part != ".") {
            kept += path.substr(start, next - start);
        }
        start = next;
    }
    return kept;
}

} // namespace

std::optional<std::string> GeometryEntryName(std::string_view path)
{
    std::string name = WithoutCurrentFolderParts(path);
    // The payload stores the file under this very name, and the receiver
    // unpacks it below its machine folder: the rule for entry names is the one.
    if (!EntryPathBelowFolder(name)) {
        return std::nullopt;
    }
    return name;
}

bool IsGeometryPathInsideMachine(std::string_view path)
{
    return GeometryEntryName(path).has_value();
}
