#include "addin/picker_rules.h"

#include <cmath>
#include <cwchar>
#include <string_view>

#include "addin/colour_text.h"
#include "addin/stl_path_list.h"
#include "common/geometry_pipe_protocol.h"
#include "common/text_encoding.h"

namespace {

const std::wstring kNameMissing = L"Please enter a name for the selected geometry";
const std::wstring kBadTolerance = L"Please enter a triangulation tolerance greater than 0";
const std::wstring kTooManyFiles = L"The chosen files are too many to hand to the editor at once. "
                                   L"Please choose fewer levels and press OK again.";
const std::wstring kNothingChosen = L"Failed to select/export any STL file. Close STL picker?";
const std::wstring kProblemsHead = L"Some of the chosen geometry could not be written as STL:";
const std::wstring kProblemsTail = L"\n\nPlease change your choice and press OK again.";
const std::wstring kUnusableName = L": the name holds a character that a file name cannot have (\\ / : * ? \" < > |)";

// Characters that Windows refuses in a file name, besides the control characters.
constexpr std::wstring_view kRefusedCharacters = L"\\/:*?\"<>|";

// Every colour text is "0x" and six digits: darkened to 72 %, no channel
// exceeds 0xb7. The brightest stands in for the colour a file will get.
const std::wstring kColourOfPlannedFile = ColourText(0xFFFFFF);

// A file OK is to generate.
struct PlannedFile {
    std::wstring what;  // how the user is told which one it is
    std::wstring fileName;
    std::wstring path;
    bool isSelection = false;
    std::int32_t level = 0;
};

std::wstring ProblemReport(const std::vector<std::wstring>& lines)
{
    std::wstring text = kProblemsHead;
    for (std::size_t i = 0; i < lines.size() && i < kMaxNamedProblems; ++i) {
        text += L"\n  " + lines[i];
    }
    if (lines.size() > kMaxNamedProblems) {
        text += L"\n  and " + std::to_wstring(lines.size() - kMaxNamedProblems) + L" more";
    }
    return text + kProblemsTail;
}

std::wstring WriteProblem(StlWriteResult result)
{
    return result == StlWriteResult::NothingToWrite ? L": no solid or surface geometry to write"
                                                    : L": the file could not be written";
}

std::vector<PlannedFile> PlanFiles(const PickerChoice& choice, const std::vector<LevelRow>& levels)
{
    std::vector<PlannedFile> files;
    if (!choice.selectedEntities.empty()) {
        const std::wstring fileName = SelectionFileName(choice.selectionName);
        files.push_back({L"Selection \"" + choice.selectionName + L"\"", fileName,
                         choice.outputDirectory + fileName, true, 0});
    }
    for (const LevelRow& row : levels) {
        if (row.ticked) {
            files.push_back({L"Level " + std::to_wstring(row.number) + L" \"" + row.name + L"\"", row.name + L".stl",
                             choice.outputDirectory + row.name + L".stl", false, row.number});
        }
    }
    return files;
}

} // namespace

double ReadTolerance(const std::wstring& text)
{
    return std::wcstod(text.c_str(), nullptr);
}

bool IsUsableFileName(const std::wstring& name)
{
    for (const wchar_t c : name) {
        if (c < 0x20 || kRefusedCharacters.find(c) != std::wstring_view::npos) {
            return false;
        }
    }
    return true;
}

std::optional<std::wstring> DecideOk(const PickerChoice& choice, const std::vector<LevelRow>& levels,
                                     PickerHost& host, PickerPrompt& prompt)
{
    if (!choice.selectedEntities.empty() && choice.selectionName.empty()) {
        prompt.Tell(kNameMissing);
        return std::nullopt;
    }
    const std::vector<PlannedFile> files = PlanFiles(choice, levels);
    const double tolerance = ReadTolerance(choice.toleranceText);
    // Zero, a negative value or a text that is no number would have the host
    // triangulate without end.
    if (!files.empty() && !(tolerance > 0.0 && std::isfinite(tolerance))) {
        prompt.Warn(kBadTolerance);
        return std::nullopt;
    }
    std::vector<std::wstring> problems;
    for (const PlannedFile& file : files) {
        if (!IsUsableFileName(file.fileName)) {
            problems.push_back(file.what + kUnusableName);
        }
    }
    if (!problems.empty()) {
        prompt.Warn(ProblemReport(problems));
        return std::nullopt;
    }

    const bool browsedFile = !choice.browseText.empty() && host.IsExistingRegularFile(choice.browseText);
    // The answer must fit into one pipe message; find out before anything is written.
    StlPathList planned;
    for (const PlannedFile& file : files) {
        planned.AddGenerated(file.path, kColourOfPlannedFile);
    }
    if (browsedFile) {
        planned.AddExisting(choice.browseText);
    }
    if (WideToUtf8(planned.Text()).size() > kMaxPipeMessageLength) {
        prompt.Warn(kTooManyFiles);
        return std::nullopt;
    }

    StlPathList list;
    for (const PlannedFile& file : files) {
        std::uint32_t colour = 0;
        const StlWriteResult result =
            file.isSelection ? host.WriteSelection(choice.selectedEntities, file.path, tolerance, colour)
                             : host.WriteLevel(file.level, file.path, tolerance, colour);
        if (result == StlWriteResult::Written) {
            list.AddGenerated(file.path, ColourText(colour));
        } else {
            problems.push_back(file.what + WriteProblem(result));
        }
    }
    if (!problems.empty()) {
        prompt.Warn(ProblemReport(problems));
        return std::nullopt;
    }
    if (browsedFile) {
        list.AddExisting(choice.browseText);
    }
    if (list.Empty() && !prompt.AskYesNo(kNothingChosen)) {
        return std::nullopt;
    }
    return list.Text();
}
