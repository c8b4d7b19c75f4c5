/*
 * Builds the texts an export shows the user: a warning that lists a machine's problems, a failure
 * message with its reason, and a progress step's label. Each converts UTF-8 to wide text and trims
 * long lines with Shortened.
 */
#include "export_messages.h"

#include "text_encoding.h"

namespace {

constexpr wchar_t kEllipsis[] = L"\u2026";

// Keeps at most longest characters and adds an ellipsis when it cuts. With longest 8, a
// 10-character text becomes 8 characters plus the ellipsis, 9 in all.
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
    if (!text.empty() && text.front() >= L'a' && text.front() <= L'z') {
        text.front() = static_cast<wchar_t>(text.front() - L'a' + L'A');
    }
    return text;
}

} // namespace

std::wstring ProblemsWarning(const std::vector<MachineProblem>& problems)
{
    const std::size_t count = problems.size();
    // Counts every problem but lists at most kListedProblems. If that limit were 3 and there were
    // 5 problems, three bullets are followed by "… and 2 more."
    std::wstring text = L"This machine has " + std::to_wstring(count) + (count == 1 ? L" problem:" : L" problems:");
    for (std::size_t i = 0; i < count && i < kListedProblems; ++i) {
        text += L"\n\u2022 " + Shortened(Utf8ToWide(DescribeProblem(problems[i])), kLongestProblemLine);
    }
    if (count > kListedProblems) {
        text += L"\n\u2026 and " + std::to_wstring(count - kListedProblems) + L" more.";
    }
    text += L"\n\nExport anyway? Missing files and paths outside the machine are left out of the export.";
    return text;
}

std::wstring FailureMessage(std::string_view reasonUtf8)
{
    std::wstring reason = Capitalised(Shortened(Utf8ToWide(reasonUtf8), kLongestReason));
    if (reason.empty()) {
        return kFailureMessage;
    }
    const wchar_t last = reason.back();
    // A cut reason ends in the ellipsis and is longer than kLongestReason, so only an uncut reason
    // gains a full stop.
    if (last != L'.' && last != L'!' && last != L'?' && reason.size() <= kLongestReason) {
        reason += L'.';
    }
    return std::wstring(kFailureMessage) + L"\n" + reason;
}

std::wstring StepText(std::string_view stepUtf8)
{
    return Capitalised(Shortened(Utf8ToWide(stepUtf8), kLongestProblemLine)) + kEllipsis;
}
