#include "machine/geometry_resolution.h"

#include <set>
#include <utility>

#include "common/file_name_case.h"
#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "format/archive_entry_path.h"
#include "machine/geometry_path_rule.h"

namespace {

// The largest file an archive entry holds: its length is 32 bits.
constexpr std::uint64_t kLargestEntry = 0xFFFFFFFFull;

// Looks for the file named `entryName` in the machine folder, then beside the document.
void Locate(GeometryFile& file, const MachineDocumentNames& names)
{
    const std::wstring name = Utf8ToWide(file.entryName);
    for (const std::wstring& candidate : {names.machineFolder + name, names.containingFolder + L'\\' + name}) {
        const FileReadResult probe = ProbeFileForReading(candidate);
        if (probe.absent) {
            continue;
        }
        file.path = candidate;
        if (!probe.Ok()) {
            file.place = GeometryPlace::kUnreadable;
            file.why = probe.Why();
            return;
        }
        const std::optional<FileStamp> stamp = StampOfFile(candidate);
        if (!stamp) {
            // Opened a moment ago, yet the system cannot say what it is: not a file to rely on.
            file.place = GeometryPlace::kUnreadable;
            file.why = "its size and time cannot be read";
            return;
        }
        file.stamp = *stamp;
        file.place = stamp->size > kLargestEntry ? GeometryPlace::kTooLarge : GeometryPlace::kFound;
        return;
    }
    file.place = GeometryPlace::kMissing;
}

} // namespace

GeometryResolution ResolveGeometry(const std::vector<GeometryReference>& references, const MachineDocumentNames& names)
{
    GeometryResolution resolution;
    // Files inside the machine by their Windows identity; paths outside by their text.
    std::set<std::wstring, FileNameLess> inside;
    std::set<std::string> outside;
    const auto distinctFiles = [&] { return inside.size() + outside.size(); };
    for (const GeometryReference& reference : references) {
        const std::optional<std::string> entryName = GeometryEntryName(reference.path);
        if (!entryName) {
            if (reference.path.empty() || !outside.insert(reference.path).second) {
                continue;
            }
            if (distinctFiles() > kMostGeometryFiles) {
                ++resolution.filesBeyondBound;
                continue;
            }
            resolution.files.push_back({reference.path, reference, GeometryPlace::kOutsideMachine, {}, {}, {}});
            continue;
        }
        // Both are below the machine's folders by now: the identity is the
        // relative path with Windows' separators, compared as Windows does.
        std::wstring identity = EntryPathBelowFolder(*entryName).value_or(std::wstring());
        if (CompareFileNames(identity, Utf8ToWide(kDefinitionEntry)) == 0 ||
            !inside.insert(std::move(identity)).second) {
            continue;
        }
        if (distinctFiles() > kMostGeometryFiles) {
            ++resolution.filesBeyondBound;
            continue;
        }
        GeometryFile file{*entryName, reference, GeometryPlace::kMissing, {}, {}, {}};
        Locate(file, names);
        resolution.files.push_back(std::move(file));
    }
    return resolution;
}
