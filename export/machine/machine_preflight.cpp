/*
 * Checks a machine document by running the export's own reading, merging, header writing and
 * geometry lookup, recording every problem instead of stopping at the first. Preflight holds the
 * derived names and the MachineCheck that its steps add to. Run goes in a fixed order: machine
 * name, document, user configuration, merge, definition text, GUIDs, geometry, post file. Each
 * problem is marked as either stopping the export or letting it go on. CheckMachine turns an
 * exception into a final problem on an incomplete check, and CheckMachineForExport adds a line
 * counting the problems beyond those listed.
 */
#include "machine/machine_preflight.h"

#include <json/value.h>

#include <exception>
#include <optional>
#include <utility>

#include "common/file_name_case.h"
#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "machine/definition_contents.h"
#include "machine/geometry_reading.h"
#include "machine/json_document.h"
#include "machine/machine_definition.h"
#include "machine/machine_json_file.h"
#include "machine/machine_paths.h"
#include "machine/user_configuration.h"

namespace {

// A GUID such as the dialog and the console give every export: the check
// writes the header as they do, so that the definition text it tries is the
// export's.
constexpr wchar_t kStandInGuid[] = L"00000000-0000-0000-0000-000000000000";

// Whether the export fails while a problem remains, or goes on (leaving out
// what it cannot store, shipping a file the simulator may not load).
enum class Effect { kExportGoesOn, kStopsExport };

// Names a geometry reference in a problem: the path in quotation marks, followed by its component
// when it has one, as in "parts/a.stl" of component X.
std::string Subject(const GeometryReference& reference)
{
    return reference.component.empty() ? "\"" + reference.path + "\""
                                       : "\"" + reference.path + "\" of component " + reference.component;
}

class Preflight {
public:
    // Both paths are held by reference, so the caller's strings must outlive the Preflight;
    // CheckMachine keeps it within a single call.
    Preflight(const std::wstring& documentPath, const std::wstring& postPath, CheckUse use)
        : documentPath_(documentPath), postPath_(postPath), use_(use),
          names_(DeriveMachineDocumentNames(documentPath))
    {
    }

    void Run()
    {
        CheckMachineName();
        std::optional<Json::Value> document = ReadDocument();
        // The configuration is read even when the document failed, so that problems with both
        // files appear in one check.
        std::optional<Json::Value> configuration = ReadConfiguration();
        if (document) {
            CheckMerge(*document, configuration);
            // The configuration is dropped once merged, and the document once its text is written,
            // so neither parsed tree is held while every geometry file is read.
            configuration.reset();
            // Listed after the merge, so the GUIDs and geometry counted are those of the merged
            // definition. ReadDocument has already ensured this member exists as an object.
            const DefinitionContents contents = ListDefinitionContents((*document)["MachineDefinition"]);
            CheckDefinitionText(*document);
            document.reset();
            CheckGuids(contents);
            CheckGeometry(ResolveGeometry(contents.geometry, names_));
        }
        CheckPost();
    }

    MachineCheck TakeCheck() && { return std::move(check_); }

    // The check could not go on: its last problem says why.
    void Stopped(const std::string& why)
    {
        check_.complete = false;
        // Keeps the list within kMostProblemsListed while making the reason for stopping the last
        // entry shown; the problem dropped from the list still counts in problemsFound.
        if (check_.problems.size() == kMostProblemsListed) {
            check_.problems.pop_back();
        }
        check_.problems.push_back({"", "the check stopped before its end: " + why});
        ++check_.problemsFound;
    }

private:
    void Problem(std::string subject, std::string reason, Effect effect)
    {
        // Every problem is counted, but only the first kMostProblemsListed are kept, so
        // CheckMachineForExport can report how many were left out.
        ++check_.problemsFound;
        if (check_.problems.size() < kMostProblemsListed) {
            check_.problems.push_back({std::move(subject), std::move(reason), effect == Effect::kStopsExport});
        }
    }

    std::string DocumentSubject() const { return WideToUtf8(documentPath_); }

    void CheckMachineName()
    {
        if (names_.machineName.empty()) {
            Problem(DocumentSubject(), "the document's file name gives no machine name, so it cannot be exported",
                    Effect::kStopsExport);
        }
    }

    std::optional<Json::Value> ReadDocument()
    {
        JsonFileRead read = ReadJsonFile(documentPath_, kLargestCheckedDocument);
        if (!read.value) {
            Problem(DocumentSubject(),
                    read.read.Ok() ? "the machine document is " + read.why
                                   : "the machine document cannot be read: " + read.why,
                    Effect::kStopsExport);
            return std::nullopt;
        }
        const Json::Value* definition = FindMember(*read.value, "MachineDefinition");
        if (definition == nullptr || !definition->isObject()) {
            Problem(DocumentSubject(),
                    "the machine document has no \"MachineDefinition\" object, so it cannot be exported",
                    Effect::kStopsExport);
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
        // kWholeFileNotReadable is reported as the folder lacking a readable config.json, the case
        // that ReadMachineDocuments calls kMissingConfiguration; parse failures and other read
        // failures get their own wording.
        if (read.read.code == kWholeFileNotReadable) {
            reason = "the machine folder has no readable \"config.json\" (" + read.why +
                     "); the export needs this user configuration";
        } else if (read.read.Ok()) {
            reason = "the user configuration is " + read.why;
        } else {
            reason = "the user configuration cannot be read: " + read.why;
        }
        Problem(WideToUtf8(path), std::move(reason), Effect::kStopsExport);
        return std::nullopt;
    }

    // The export's own rules for the document, as PrepareDefinitionText
    // applies them: the merge (without a user configuration, reported already,
    // the document is taken as it is), then the header and the definition text.
    void CheckMerge(Json::Value& document, const std::optional<Json::Value>& configuration)
    {
        // Without a configuration the document is checked as it is, since the missing
        // configuration is already a problem.
        if (configuration) {
            if (const Status merged = MergeUserConfiguration(document, *configuration); !merged) {
                Problem(DocumentSubject(), merged.Reason(), Effect::kStopsExport);
            }
        }
    }

    void CheckDefinitionText(Json::Value& document)
    {
        std::wstring guid = kStandInGuid;
        // A GUID is passed as the export passes one, so the definition text tried here is the
        // export's; this also changes the document, which is dropped afterwards.
        const Result<std::string> text = WriteHeaderAndDefinitionText(document, HeaderSettings{L"", &guid});
        if (!text) {
            Problem(DocumentSubject(), text.Reason(), Effect::kStopsExport);
        }
    }

    void CheckGuids(const DefinitionContents& contents)
    {
        for (const std::string& guid : contents.guidsInOrder) {
            // at throws when a listed GUID has no count, and CheckMachine then records the check
            // as stopped.
            const std::size_t count = contents.guidCounts.at(guid);
            if (count > 1) {
                // With three components sharing one GUID, the reason reads "3 components have this
                // GUID…", and the export still goes on.
                Problem("GUID " + guid,
                        std::to_string(count) +
                            " components have this GUID; only the first receives geometry from the user configuration",
                        Effect::kExportGoesOn);
            }
        }
    }

    void CheckGeometry(const GeometryResolution& resolution)
    {
        for (const GeometryFile& file : resolution.files) {
            CheckGeometryFile(file);
        }
        // Files beyond kMostGeometryFiles were never looked up, so only their number is reported.
        if (resolution.filesBeyondBound > 0) {
            Problem("", "the machine names " + std::to_string(resolution.filesBeyondBound) +
                            " geometry files more than the " + std::to_string(kMostGeometryFiles) +
                            " an export takes, so it cannot be exported",
                    Effect::kStopsExport);
        }
    }

    void CheckGeometryFile(const GeometryFile& file)
    {
        const std::string subject = Subject(file.reference);
        switch (file.place) {
        case GeometryPlace::kOutsideMachine:
            Problem(subject, "the path leads outside the machine's folders (or names no plain file), so the export "
                             "never reads it and leaves it out",
                    Effect::kExportGoesOn);
            return;
        case GeometryPlace::kMissing:
            Problem(subject, "no such file in the machine folder " + WideToUtf8(names_.machineFolder) +
                                 " nor beside the document; the export leaves it out",
                    Effect::kExportGoesOn);
            return;
        case GeometryPlace::kUnreadable:
            Problem(subject, CannotReadReason(file.path, file.why), Effect::kStopsExport);
            return;
        case GeometryPlace::kTooLarge:
            Problem(subject, "the file " + WideToUtf8(file.path) +
                                 " is larger than 4 GiB, more than the export can store, so the export would fail",
                    Effect::kStopsExport);
            return;
        case GeometryPlace::kFound:
            CheckGeometryBytes(file, subject);
            return;
        }
    }

    void CheckGeometryBytes(const GeometryFile& file, const std::string& subject)
    {
        const GeometryContent content =
            CheckGeometryContent(file, use_ == CheckUse::kBeforeExport ? &check_.geometry : nullptr);
        // An empty file passes this test, so for such a file only content.notAnStl can raise a
        // problem.
        if (!content.read.Ok() && content.read.code != kWholeFileEmpty) {
            Problem(subject, CannotReadReason(file.path, content.read.Why()), Effect::kStopsExport);
        } else if (content.notAnStl) {
            Problem(subject, "the file " + WideToUtf8(file.path) + " is not a valid STL: " + *content.notAnStl,
                    Effect::kExportGoesOn);
        }
    }

    static std::string CannotReadReason(const std::wstring& path, const std::string& why)
    {
        return "the file " + WideToUtf8(path) + " cannot be read (" + why + "), so the export would fail";
    }

    void CheckPost()
    {
        // An empty post path means there is no post file to check.
        if (postPath_.empty()) {
            return;
        }
        const std::string subject = WideToUtf8(postPath_);
        const std::wstring name = FileNameOfPath(postPath_);
        if (name.empty()) {
            Problem(subject, "the post file's path names no file", Effect::kStopsExport);
            return;
        }
        // Reads the whole file and discards the bytes, only to learn whether it can be read; an
        // empty file is accepted.
        const FileReadResult read = ReadFileInPieces(
            postPath_, [](std::uint64_t) { return true; }, [](std::span<const std::uint8_t>) { return true; });
        if (!read.Ok() && read.code != kWholeFileEmpty) {
            Problem(subject, "the post file cannot be read: " + read.Why(), Effect::kStopsExport);
            return;
        }
        // The post file may not share a name, under CompareFileNames, with the machine's two
        // files: the machine name with the machine file extension, or with that extension followed
        // by "Cfg".
        const std::wstring machineFile = names_.machineName + L".TorlaSim";
        // With no machine name there are no machine files for the post file to collide with.
        if (!names_.machineName.empty() &&
            (CompareFileNames(name, machineFile) == 0 || CompareFileNames(name, machineFile + L"Cfg") == 0)) {
            Problem(subject, "the post file has the name of one of the machine's own files; rename it",
                    Effect::kStopsExport);
        }
    }

    const std::wstring& documentPath_;
    const std::wstring& postPath_;
    CheckUse use_;
    MachineDocumentNames names_;
    MachineCheck check_;
};

} // namespace

MachineCheck CheckMachine(const std::wstring& documentPath, const std::wstring& postPath, CheckUse use)
{
    Preflight preflight(documentPath, postPath, use);
    try {
        preflight.Run();
    } catch (const std::exception& e) {
        // Any exception ends the check there, and its message becomes the last problem.
        preflight.Stopped(e.what());
    }
    return std::move(preflight).TakeCheck();
}

std::vector<MachineProblem> CheckMachineForExport(const std::wstring& documentPath, const std::wstring& postPath)
{
    MachineCheck check = CheckMachine(documentPath, postPath);
    // problemsFound is never below the listed count, since each listed problem was also counted.
    // If 5 were found and 3 listed, "2 more problems like these" is added.
    const std::size_t unlisted = check.problemsFound - check.problems.size();
    // A stopped check already ends with its reason, so the count is added only to a complete
    // check.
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
