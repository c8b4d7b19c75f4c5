/*
 * Builds the fixed English texts the export dialog shows: the warning about a checked machine's
 * problems, the message for a failed export, and the text of each export step. Every line taken
 * from a problem, reason or step is cut to a set length with an ellipsis and given a capital first
 * letter, so long or lower-case texts still read as sentences.
 */
#include "wrapper/export_dialog/export_messages.h"

#include <algorithm>

#include "common/text_encoding.h"

namespace {

constexpr wchar_t kEllipsis[] = L"\u2026";

// Keeps the first `longest` characters and adds one ellipsis, so a cut text is one character
// longer than `longest`: 305 characters with a limit of 300 give 300 plus the ellipsis.
std::wstring Shortened(std::wstring text, std::size_t longest)
{
    if (text.size() > longest) {
        text.resize(longest);
        text += kEllipsis;
    }
    return text;
}

// Upper-cases an ASCII first letter, so that a reason such as "cannot write
// X" reads as a sentence.
std::wstring Capitalised(std::wstring text)
{
    // Only a to z are changed; any other first character, including a non-ASCII letter, stays as
    // it is.
    if (!text.empty() && text.front() >= L'a' && text.front() <= L'z') {
        text.front() = static_cast<wchar_t>(text.front() - L'a' + L'A');
    }
    return text;
}

} // namespace

std::wstring ProblemsWarning(const MachineCheck& check, std::wstring_view geometryNote)
{
    // A check that stopped early says why in its last entry, which is counted too.
    const std::size_t stopNotes = check.complete || check.problems.empty() ? 0 : 1;
    const std::size_t listable = check.problems.size() - stopNotes;
    // Worked case: a check that stopped early with 15 entries and problemsFound 15 gives stopNotes
    // 1, listable 14 and found 14; ten are listed, then "and 4 more.", then the stop reason.
    const std::size_t found = check.problemsFound > stopNotes ? check.problemsFound - stopNotes : 0;
    std::wstring text = found == 0 ? std::wstring(L"This machine could not be checked to the end:")
                                   : L"This machine has " + std::to_wstring(found) +
                                         (found == 1 ? L" problem:" : L" problems:");
    std::size_t listed = 0;
    for (; listed < listable && listed < kListedProblems; ++listed) {
        text += L"\n\u2022 " + Shortened(Utf8ToWide(DescribeProblem(check.problems[listed])), kLongestProblemLine);
    }
    if (found > listed) {
        text += L"\n\u2026 and " + std::to_wstring(found - listed) + L" more.";
    }
    if (stopNotes != 0) {
        text += L"\n" + Capitalised(Shortened(Utf8ToWide(DescribeProblem(check.problems.back())), kLongestProblemLine));
    }
    if (!geometryNote.empty()) {
        text += L"\n\n" + std::wstring(geometryNote);
    }
    text += L"\n\nExport anyway? Missing files and paths outside the machine are left out of the export.";
    // The stop note is searched too, so it can add this sentence.
    if (std::any_of(check.problems.begin(), check.problems.end(),
                    [](const MachineProblem& problem) { return problem.stopsExport; })) {
        text += L"\nFiles that cannot be read and documents the export cannot use make it fail.";
    }
    return text;
}

std::wstring FailureMessage(std::string_view reasonUtf8)
{
    std::wstring reason = Capitalised(Shortened(Utf8ToWide(reasonUtf8), kLongestReason));
    if (reason.empty()) {
        return kFailureMessage;
    }
    const wchar_t last = reason.back();
    // A cut reason is kLongestReason + 1 characters long and already ends with the ellipsis, so
    // only an uncut reason gets a full stop.
    if (last != L'.' && last != L'!' && last != L'?' && reason.size() <= kLongestReason) {
        reason += L'.';
    }
    return std::wstring(kFailureMessage) + L"\n" + reason;
}

std::wstring StepText(ExportStep step)
{
    return Capitalised(Shortened(Utf8ToWide(ExportStepText(step)), kLongestProblemLine)) + kEllipsis;
}
