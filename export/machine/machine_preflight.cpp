#include "machine/machine_preflight.h"

#include <json/value.h>

#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "common/system_error_text.h"
#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "machine/geometry_path_rule.h"
#include "machine/json_document.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "machine/stl_file_check.h"
#include "machine/user_configuration.h"

namespace {

constexpr char kDefinitionEntry[] = "config.json";

// A "Path" of the definition and the GUID of the nearest object around it
// (itself included) that has one: the component that names the file.
struct GeometryReference {
    std::string path;
    std::string component;
};

// What a walk over the definition finds, in the export's order: objects
// before their members, members in ascending byte order, elements in order.
struct DefinitionContents {
    std::vector<GeometryReference> geometry;
    std::vector<std::string> guidsInOrder;  // each non-empty GUID, at its first appearance
    std::map<std::string, std::size_t> guidCounts;
};

std::optional<std::string> TextMember(const Json::Value& value, std::string_view name)
{
    const Json::Value* member = FindMember(value, name);
    return member != nullptr ? JsonText(*member) : std::nullopt;
}

// Walks without recursion, so that no nesting can exhaust the stack.
DefinitionContents WalkDefinition(const Json::Value& definition)
{
    DefinitionContents contents;
    std::vector<std::string> components = {std::string()};
    struct Place {
        const Json::Value* value;
        std::size_t component; // index into `components`
    };
    std::vector<Place> pending = {{&definition, 0}};
    std::vector<const Json::Value*> children;
    while (!pending.empty()) {
        const Place place = pending.back();
        pending.pop_back();
        const Json::Value& value = *place.value;
        std::size_t component = place.component;
        if (const std::optional<std::string> guid = TextMember(value, "GUID"); guid && !guid->empty()) {
            if (contents.guidCounts[*guid]++ == 0) {
                contents.guidsInOrder.push_back(*guid);
            }
            components.push_back(*guid);
            component = components.size() - 1;
        }
        if (std::optional<std::string> path = TextMember(value, "Path")) {
            contents.geometry.push_back({std::move(*path), components[component]});
        }
        if (value.isObject() || value.isArray()) {
            children.clear();
            for (const Json::Value& child : value) {
                children.push_back(&child);
            }
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                pending.push_back({*child, component});
            }
        }
    }
    return contents;
}

class Preflight {
public:
    Preflight(const std::wstring& documentPath, const std::wstring& postPath)
        : documentPath_(documentPath), postPath_(postPath), names_(DeriveMachineDocumentNames(documentPath))
    {
    }

    void Run()
    {
        if (names_.machineName.empty()) {
            Problem(WideToUtf8(documentPath_), "the document's file name gives no machine name, so it cannot be exported");
        }
        std::optional<Json::Value> document = ReadDocument();
        std::optional<Json::Value> configuration = ReadConfiguration();
        if (document) {
            Json::Value& definition = (*document)["MachineDefinition"];
            if (configuration) {
                if (const Status merged = MergeUserConfiguration(*document, *configuration); !merged) {
                    Problem(WideToUtf8(documentPath_), merged.Reason());
                }
            }
            const DefinitionContents contents = WalkDefinition(definition);
            document.reset();
            CheckGuids(contents);
            CheckGeometry(contents.geometry);
        }
        CheckPost();
    }

    MachineCheck Result() && { return std::move(check_); }

    void Stopped(const std::string& why)
    {
        check_.complete = false;
        if (check_.problems.size() == kMostProblemsListed) {
            check_.problems.pop_back();
        }
        check_.problems.push_back({"", "the check stopped before its end: " + why});
        ++check_.problemsFound;
    }

private:
    void Problem(std::string subject, std::string reason)
    {
        ++check_.problemsFound;
        if (check_.problems.size() < kMostProblemsListed) {
            check_.problems.push_back({std::move(subject), std::move(reason)});
        }
    }

    std::optional<Json::Value> ReadDocument()
    {
        JsonFileRead read = ReadJsonFile(documentPath_, kLargestCheckedDocument);
        if (!read.value) {
            Problem(WideToUtf8(documentPath_), read.readResult == kWholeFileRead
                                                   ? "the machine document is " + read.why
                                                   : "the machine document cannot be read: " + read.why);
            return std::nullopt;
        }
        const Json::Value* definition = FindMember(*read.value, "MachineDefinition");
        if (definition == nullptr || !definition->isObject()) {
            Problem(WideToUtf8(documentPath_), "the machine document has no \"MachineDefinition\" object, so it "
                                               "cannot be exported");
            return std::nullopt;
        }
        return std::move(read.value);
    }

    std::optional<Json::Value> ReadConfiguration()
    {
        const std::wstring path = names_.machineFolder + L"config.json";
        JsonFileRead read = ReadJsonFile(path, kLargestCheckedDocument);
        if (read.value) {
            return std::move(read.value);
        }
        std::string reason;
        if (read.readResult == kWholeFileNotReadable) {
            reason = "the machine folder has no readable \"config.json\" (" + read.why +
                     "); the export needs this user configuration";
        } else if (read.readResult == kWholeFileRead) {
            reason = "the user configuration is " + read.why;
        } else {
            reason = "the user configuration cannot be read: " + read.why;
        }
        Problem(WideToUtf8(path), std::move(reason));
        return std::nullopt;
    }

    void CheckGuids(const DefinitionContents& contents)
    {
        for (const std::string& guid : contents.guidsInOrder) {
            const std::size_t count = contents.guidCounts.at(guid);
            if (count > 1) {
                Problem("GUID " + guid, std::to_string(count) +
                                            " components have this GUID; only the first receives geometry from "
                                            "the user configuration");
            }
        }
    }

    static std::string Subject(const GeometryReference& reference)
    {
        return reference.component.empty() ? "\"" + reference.path + "\""
                                           : "\"" + reference.path + "\" of component " + reference.component;
    }

    void CheckGeometry(const std::vector<GeometryReference>& geometry)
    {
        std::set<std::string> seen;
        std::size_t unchecked = 0;
        for (const GeometryReference& reference : geometry) {
            // "config.json" is where the definition goes; an empty path names nothing.
            if (reference.path.empty() || reference.path == kDefinitionEntry || !seen.insert(reference.path).second) {
                continue;
            }
            if (seen.size() > kMostGeometryFilesChecked) {
                ++unchecked;
                continue;
            }
            if (!IsGeometryPathInsideMachine(reference.path)) {
                Problem(Subject(reference), "the path leads outside the machine's folders (or names no plain file), "
                                            "so the export never reads it and leaves it out");
                continue;
            }
            CheckGeometryFile(reference);
        }
        if (unchecked > 0) {
            Problem("", std::to_string(unchecked) + " more geometry files were not checked (only the first " +
                            std::to_string(kMostGeometryFilesChecked) + " are)");
        }
    }

    void CheckGeometryFile(const GeometryReference& reference)
    {
        const std::wstring widePath = Utf8ToWide(reference.path);
        for (const std::wstring& candidate :
             {names_.machineFolder + widePath, names_.containingFolder + L'\\' + widePath}) {
            StlFileCheck stl;
            bool tooLarge = false;
            ClearLastSystemError();
            const int result = ReadFileInPieces(
                candidate,
                [&](std::uint64_t size) {
                    tooLarge = size > 0xFFFFFFFFull;
                    return !tooLarge && stl.Begin(size);
                },
                [&](std::span<const std::uint8_t> piece) { return stl.Consume(piece); });
            const std::uint32_t error = LastSystemError();
            if (result == kWholeFileNotReadable) {
                continue;
            }
            if (tooLarge) {
                Problem(Subject(reference), "the file is larger than 4 GiB; the export stores it without bytes");
            } else if (result == kWholeFileReadFailed) {
                Problem(Subject(reference), "the file cannot be read (" + WhyNotRead(result, error) +
                                                "); the export stores it without bytes");
            } else if (const std::optional<std::string> why = stl.Finish()) {
                Problem(Subject(reference), "the file " + WideToUtf8(candidate) + " is not a valid STL: " + *why);
            }
            return;
        }
        Problem(Subject(reference), "no such file in the machine folder " + WideToUtf8(names_.machineFolder) +
                                        " nor beside the document; the export leaves it out");
    }

    void CheckPost()
    {
        if (postPath_.empty()) {
            return;
        }
        const std::string subject = WideToUtf8(postPath_);
        const std::wstring name = FileNameOfPath(postPath_);
        if (name.empty()) {
            Problem(subject, "the post file's path names no file");
            return;
        }
        ClearLastSystemError();
        const int result = ReadFileInPieces(
            postPath_, [](std::uint64_t) { return true; }, [](std::span<const std::uint8_t>) { return true; });
        const std::uint32_t error = LastSystemError();
        if (result != kWholeFileRead && result != kWholeFileEmpty) {
            Problem(subject, "the post file cannot be read: " + WhyNotRead(result, error));
            return;
        }
        const std::string upper = UpperAscii(WideToUtf8(name));
        const std::string machineFile = UpperAscii(WideToUtf8(names_.machineName) + ".TorlaSim");
        if (!names_.machineName.empty() && (upper == machineFile || upper == machineFile + "CFG")) {
            Problem(subject, "the post file has the name of one of the machine's own files; rename it");
        }
    }

    static std::string UpperAscii(std::string text)
    {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return text;
    }

    const std::wstring& documentPath_;
    const std::wstring& postPath_;
    MachineDocumentNames names_;
    MachineCheck check_;
};

} // namespace

MachineCheck CheckMachine(const std::wstring& documentPath, const std::wstring& postPath)
{
    Preflight preflight(documentPath, postPath);
    try {
        preflight.Run();
    } catch (const std::exception& e) {
        preflight.Stopped(e.what());
    }
    return std::move(preflight).Result();
}

std::vector<MachineProblem> CheckMachineForExport(const std::wstring& documentPath, const std::wstring& postPath)
{
    MachineCheck check = CheckMachine(documentPath, postPath);
    const std::size_t unlisted = check.problemsFound - check.problems.size();
    if (unlisted > 0 && check.complete) {
        check.problems.push_back({"", std::to_string(unlisted) + " more " + (unlisted == 1 ? "problem" : "problems") +
                                          " like these"});
    }
    return std::move(check.problems);
}

std::string DescribeProblem(const MachineProblem& problem)
{
    return problem.subject.empty() ? problem.reason : problem.subject + ": " + problem.reason;
}
