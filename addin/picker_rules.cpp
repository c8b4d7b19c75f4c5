/*
 * Carries out the OK decision apart from the window. It plans one file for a named selection and
 * one for each ticked level under the output folder. It keeps the picker open with a message when
 * the name is missing, the folder or tolerance is unusable, a file name breaks the rules, a
 * browsed path holds ';', or the planned list would not fit one pipe message. Files are written
 * through PickerHost only after every check passes, and a failed write again keeps the picker
 * open. The result is the list text that StlPathList builds.
 */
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
const std::wstring kSeparatorInName =
    L": the name holds \";\" or \"@\", which separate the files and colours handed to the editor";
const std::wstring kDeviceName =
    L": Windows keeps the name for a device (such as CON, PRN, AUX, NUL, COM1 or LPT1)";
const std::wstring kNoOutputFolder =
    L"STL files cannot be made from levels or a selection in this session: the Torla Rigsmith editor has not "
    L"given a folder for them. Please choose an existing STL file instead, or close the editor and start it "
    L"again from Mastercam.";
const std::wstring kSeparatorInChosenPath =
    L"The chosen STL file cannot be handed to the editor: its path holds \";\", which separates the files "
    L"handed to the editor. Please rename the file or its folder, or copy the file to a folder without \";\".";

// Characters that Windows refuses in a file name, besides the control characters.
constexpr std::wstring_view kRefusedCharacters = L"\\/:*?\"<>|";
// Characters that the path list gives a meaning of its own.
constexpr std::wstring_view kListCharacters = L";@";

// Device names as Windows matches them (upper case, after the case is folded).
constexpr std::wstring_view kDeviceNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
// COM and LPT take one more character: a digit or a superscript one, two or three.
constexpr std::wstring_view kNumberedDevices[] = {L"COM", L"LPT"};
constexpr std::wstring_view kDeviceNumbers = L"0123456789\u00B9\u00B2\u00B3";

// Every colour text is "0x" and six digits: darkened to 72 %, no channel
// exceeds 0xb7. The brightest stands in for the colour a file will get.
const std::wstring kColourOfPlannedFile = ColourText(0xFFFFFF);

// A file OK is to generate.
struct PlannedFile {
    std::wstring what;  // how the user is told which one it is
    std::wstring fileName;
    // outputDirectory followed directly by fileName; no separator is inserted, so the folder must
    // already end with one, which IsUsableOutputFolder checks.
    std::wstring path;
    bool isSelection = false;
    // Read only when isSelection is false.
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

// Every result other than NothingToWrite is reported as a failed write; DecideOk calls this only
// for results other than Written.
std::wstring WriteProblem(StlWriteResult result)
{
    return result == StlWriteResult::NothingToWrite ? L": no solid or surface geometry to write"
                                                    : L": the file could not be written";
}

// The selection file comes first, and only when entities are selected; its name comes from
// SelectionFileName. Each ticked level follows in list order, named after the level with ".stl"
// appended, so level 3 "Base" becomes "Base.stl" in the output folder. No name is checked here;
// DecideOk checks every planned name.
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
    // wcstod reads as much as forms a number and ignores the rest, so "0.25mm" gives 0.25 and
    // "abc" gives 0; the decimal point follows the current C locale.
    return std::wcstod(text.c_str(), nullptr);
}

FileNameProblem CheckFileName(const std::wstring& name)
{
    for (const wchar_t c : name) {
        // Control characters and refused characters are tested before the list separators, so a
        // name holding both a tab and ";" reports kRefusedCharacter.
        if (c < 0x20 || kRefusedCharacters.find(c) != std::wstring_view::npos) {
            return FileNameProblem::kRefusedCharacter;
        }
    }
    if (name.find_first_of(kListCharacters) != std::wstring::npos) {
        return FileNameProblem::kListSeparator;
    }
    // Windows compares what comes before the first ".", without the blanks
    // and dots at its end, with its device names, ignoring case.
    std::wstring stem = name.substr(0, name.find(L'.'));
    // When the stem is all blanks and dots, find_last_not_of returns npos, and npos + 1 wraps to
    // 0, which erases everything. For "nul .txt" the stem "nul " becomes "nul"; an empty name
    // leaves an empty stem that matches no device.
    stem.erase(stem.find_last_not_of(L" .") + 1);
    // Only ASCII letters are folded, which is enough because every device name and prefix here is
    // ASCII.
    for (wchar_t& c : stem) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    for (const std::wstring_view device : kDeviceNames) {
        if (stem == device) {
            return FileNameProblem::kDeviceName;
        }
    }
    for (const std::wstring_view device : kNumberedDevices) {
        // A numbered device is its prefix plus exactly one character from kDeviceNumbers:
        // "com1.stl" gives the stem "COM1" and is refused, while "COM10" has two extra characters
        // and passes.
        if (stem.size() == device.size() + 1 && stem.compare(0, device.size(), device) == 0 &&
            kDeviceNumbers.find(stem.back()) != std::wstring_view::npos) {
            return FileNameProblem::kDeviceName;
        }
    }
    return FileNameProblem::kNone;
}

bool IsUsableFileName(const std::wstring& name)
{
    return CheckFileName(name) == FileNameProblem::kNone;
}

// Accepts a root such as "C:\" or a path starting with two separators, and requires a final
// separator. "C:" alone and "parts\" are rejected. An empty folder fails both size tests first, so
// back() is not reached.
bool IsUsableOutputFolder(const std::wstring& folder)
{
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const auto isLetter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    const bool driveRoot = folder.size() >= 3 && isLetter(folder[0]) && folder[1] == L':' && isSeparator(folder[2]);
    const bool networkPath = folder.size() >= 3 && isSeparator(folder[0]) && isSeparator(folder[1]);
    return (driveRoot || networkPath) && isSeparator(folder.back()) && folder.find(L';') == std::wstring::npos;
}

std::optional<std::wstring> DecideOk(const PickerChoice& choice, const std::vector<LevelRow>& levels,
                                     PickerHost& host, PickerPrompt& prompt)
{
    // A missing selection name only gets a plain message, while the later problems are warnings.
    // Each of them returns nothing, so the picker stays open.
    if (!choice.selectedEntities.empty() && choice.selectionName.empty()) {
        prompt.Tell(kNameMissing);
        return std::nullopt;
    }
    const std::vector<PlannedFile> files = PlanFiles(choice, levels);
    // With nothing planned, neither the folder nor the tolerance matters, so a choice that only
    // browses an existing file passes with any folder or tolerance text.
    if (!files.empty() && !IsUsableOutputFolder(choice.outputDirectory)) {
        prompt.Warn(kNoOutputFolder);
        return std::nullopt;
    }
    const double tolerance = ReadTolerance(choice.toleranceText);
    // Zero, a negative value or a text that is no number would have the host
    // triangulate without end.
    if (!files.empty() && !(tolerance > 0.0 && std::isfinite(tolerance))) {
        prompt.Warn(kBadTolerance);
        return std::nullopt;
    }
    // Reused for write failures below: it is empty whenever the write loop starts, because any
    // name problem returns first.
    std::vector<std::wstring> problems;
    for (const PlannedFile& file : files) {
        switch (CheckFileName(file.fileName)) {
        case FileNameProblem::kRefusedCharacter:
            problems.push_back(file.what + kUnusableName);
            break;
        case FileNameProblem::kListSeparator:
            problems.push_back(file.what + kSeparatorInName);
            break;
        case FileNameProblem::kDeviceName:
            problems.push_back(file.what + kDeviceName);
            break;
        case FileNameProblem::kNone:
            break;
        }
    }
    if (!problems.empty()) {
        prompt.Warn(ProblemReport(problems));
        return std::nullopt;
    }

    // A browse text counts only when it names an existing regular file; any other text is ignored
    // rather than reported.
    const bool browsedFile = !choice.browseText.empty() && host.IsExistingRegularFile(choice.browseText);
    if (browsedFile && choice.browseText.find(L';') != std::wstring::npos) {
        prompt.Warn(kSeparatorInChosenPath);
        return std::nullopt;
    }
    // The answer must fit into one pipe message; find out before anything is written.
    StlPathList planned;
    // If every write succeeds, the final list holds these same entries in the same order, so its
    // size is checked here against the real answer's.
    for (const PlannedFile& file : files) {
        planned.AddGenerated(file.path, kColourOfPlannedFile);
    }
    if (browsedFile) {
        planned.AddExisting(choice.browseText);
    }
    // The limit is compared with the UTF-8 size, not the count of wide characters; a path with
    // non-ASCII letters takes more bytes than characters.
    if (WideToUtf8(planned.Text()).size() > kMaxPipeMessageLength) {
        prompt.Warn(kTooManyFiles);
        return std::nullopt;
    }

    StlPathList list;
    for (const PlannedFile& file : files) {
        // Filled in by the host and used only when the write succeeds.
        std::uint32_t colour = 0;
        const StlWriteResult result =
            file.isSelection ? host.WriteSelection(choice.selectedEntities, file.path, tolerance, colour)
                             : host.WriteLevel(file.level, file.path, tolerance, colour);
        // A failure does not stop the loop: every planned file is tried, so the report names all
        // the failures at once.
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
        // The browsed file goes last, after the generated files, as in the list measured above.
        list.AddExisting(choice.browseText);
    }
    // The list is empty only when nothing was planned and no file was browsed, since any write
    // failure has already returned. Yes answers with the empty text, and No keeps the picker open.
    if (list.Empty() && !prompt.AskYesNo(kNothingChosen)) {
        return std::nullopt;
    }
    return list.Text();
}
