/*
 * Copies the geometry files named in a host's answer into a machine's folder and records them
 * against a component in that folder's config.json. AssignGeometry reads every named file into
 * memory first, so one unreadable path fails the assignment before anything is written. It then
 * derives the folder from the machine document's path, creates it if needed, loads the
 * configuration, stores each file under a free name and saves the configuration with the
 * component's new model list. A failing step returns a result whose message names it, and files
 * already stored by then stay in the folder.
 */
#include "geometry_assignment.h"

#include <windows.h>

#include <optional>

#include "file_bytes.h"
#include "stl_path_list_reader.h"
#include "common/text_encoding.h"
#include "editor_user_configuration.h"

namespace {

// A file the user picked as it was has no colour of its own in the answer.
constexpr char kColourOfPickedFile[] = "0x808080";
// Caps the variants tried, so a folder already holding "name.stl" through "name (999).stl" with
// other bytes ends in a failure rather than a longer search.
constexpr int kMostNameVariants = 999;

struct SourceFile {
    std::wstring name;
    std::string bytes;
    std::string colour;
};

// The folder sits beside the document and is named after it without its last extension:
// "C:\m\Mill.mcfg" gives "C:\m\Mill", and a bare "Mill.mcfg" gives "Mill". A name with no dot
// stays whole, because rfind's npos makes substr take everything.
std::wstring MachineFolderOf(const std::wstring& machineDocument)
{
    const size_t separator = machineDocument.find_last_of(L"\\/");
    const std::wstring fileName =
        separator == std::wstring::npos ? machineDocument : machineDocument.substr(separator + 1);
    const std::wstring machineName = fileName.substr(0, fileName.rfind(L'.'));
    return separator == std::wstring::npos ? machineName : machineDocument.substr(0, separator + 1) + machineName;
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// "name.stl", then "name (2).stl", "name (3).stl" ...
std::wstring NameVariant(const std::wstring& name, int number)
{
    if (number == 1) {
        return name;
    }
    // A dot at index 0 is not treated as an extension, so ".stl" with number 2 gives ".stl (2)",
    // while "part.stl" with 3 gives "part (3).stl".
    const size_t dot = name.rfind(L'.');
    const std::wstring suffix = L" (" + std::to_wstring(number) + L")";
    return dot == std::wstring::npos || dot == 0 ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

// Stores the bytes in the folder under the file's name, unless a different file
// already has that name: then the first free variant of the name is used, so an
// assignment never changes the geometry that another component uses. A file
// with the same bytes is used as it is.
std::optional<std::wstring> StoreInFolder(const std::wstring& folder, const SourceFile& file)
{
    for (int number = 1; number <= kMostNameVariants; ++number) {
        const std::wstring name = NameVariant(file.name, number);
        const std::wstring target = folder + L"\\" + name;
        // A missing target is free: the bytes are written there. A failed write fails the whole
        // store rather than moving on to the next name.
        if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return ReplaceFileBytes(target, file.bytes) ? std::optional(name) : std::nullopt;
        }
        // An existing file with equal bytes is reused, so assigning the same geometry twice adds
        // no copy. A file that cannot be read gives nullopt, which never compares equal, so the
        // next variant is tried.
        if (ReadFileBytes(target) == file.bytes) {
            return name;
        }
    }
    return std::nullopt;
}

AssignmentResult Failed(std::string message) { return {false, {}, std::move(message)}; }

} // namespace

AssignmentResult AssignGeometry(const std::wstring& machineDocument, const std::string& componentGuid,
                                const std::string& stlPathList)
{
    std::vector<SourceFile> sources;
    for (const StlPathEntry& entry : ParseStlPathList(stlPathList)) {
        const std::wstring path = Utf8ToWide(entry.path);
        std::optional<std::string> bytes = ReadFileBytes(path);
        if (!bytes) {
            return Failed("cannot read " + entry.path);
        }
        // Only the file name is kept; the folder part of the picked path plays no further role, so
        // two sources with the same name in different folders get numbered variants.
        sources.push_back({FileNameOf(path), std::move(*bytes),
                           entry.colour.empty() ? std::string(kColourOfPickedFile) : entry.colour});
    }
    if (sources.empty()) {
        return Failed("the geometry answer names no file");
    }

    const std::wstring folder = MachineFolderOf(machineDocument);
    // ERROR_ALREADY_EXISTS counts as success, so a folder left by an earlier assignment is reused.
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return Failed("cannot create the machine folder " + WideToUtf8(folder));
    }
    const std::wstring configPath = folder + L"\\config.json";
    UserConfiguration configuration = LoadUserConfiguration(configPath);
    if (!configuration.error.empty()) {
        return Failed(configuration.error);
    }

    AssignmentResult result{true, {}, {}};
    Json::Value geometry(Json::arrayValue);
    for (const SourceFile& source : sources) {
        const std::optional<std::wstring> stored = StoreInFolder(folder, source);
        if (!stored) {
            return Failed("cannot store " + WideToUtf8(source.name) + " in the machine folder");
        }
        Json::Value item(Json::objectValue);
        item["Path"] = WideToUtf8(*stored);
        item["Colour"] = source.colour;
        geometry.append(item);
        result.storedFiles.push_back(WideToUtf8(*stored));
    }
    // The configuration is changed and written only after every file is stored, so a storing
    // failure leaves config.json as it was.
    PutModel(configuration, componentGuid, geometry);
    if (!SaveUserConfiguration(configPath, configuration)) {
        return Failed("cannot write config.json");
    }
    return result;
}
