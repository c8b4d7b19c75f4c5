/*
 * Chooses entities for a pick call. It gathers the live entities whose type code shares a bit with
 * the mask, and takes the chosen ones from a pick script named by an environment variable or else
 * from the dialog. It keeps only the first when just one is wanted and marks every kept entity
 * selected in the database.
 */
#include "interactive_selection.h"

#include <windows.h>

#include <optional>
#include <set>
#include <string>

#include "host_database.h"
#include "pick_script.h"
#include "selection_dialog.h"
#include "runtime_file_bytes.h"

namespace standin {

namespace {

std::optional<std::wstring> PickScriptPath()
{
    wchar_t path[MAX_PATH + 1];
    // Zero means the variable is unset or empty. A result above MAX_PATH is the buffer size it
    // would need, so the value did not fit and is refused.
    const DWORD length = ::GetEnvironmentVariableW(kPickScriptVariable, path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    return std::wstring(path, length);
}

// The script's answer to the next selection. A script is followed from its
// first line again whenever the variable names another file.
PickAnswer AnswerFromScript(const std::wstring& scriptPath, const std::vector<std::size_t>& candidates)
{
    // Both statics last for the process. The call count restarts at zero only when the path
    // changes, so successive picks read successive script entries.
    static std::wstring scriptInUse;
    static std::size_t callsAnswered = 0;
    if (scriptPath != scriptInUse) {
        scriptInUse = scriptPath;
        callsAnswered = 0;
    }
    const std::optional<std::string> script = ReadWholeFile(scriptPath);
    // The file is read afresh on each call. The count advances only when the file was read, even
    // if its entry is malformed.
    const std::optional<ScriptedPick> pick = script ? ScriptedPickOfCall(*script, callsAnswered++) : std::nullopt;
    if (!pick) {
        ::OutputDebugStringW(L"Stand-in host: the pick script cannot be read or has a malformed line\n");
        return {true, {}};
    }
    // Script entries are entity numbers, and only candidates carry through, in candidate order.
    // For example, script "5" with entity 5 at index 4 among the candidates gives index 4.
    const std::set<std::int32_t> numbers(pick->entityNumbers.begin(), pick->entityNumbers.end());
    PickAnswer answer{pick->cancelled, {}};
    for (std::size_t index : candidates) {
        if (numbers.count(HostDatabase::Instance().EntityAt(index).number) != 0) {
            answer.indexes.push_back(index);
        }
    }
    return answer;
}

} // namespace

std::vector<std::size_t> PickAndSelect(const wchar_t* prompt, std::uint32_t mask, bool multiple, bool& cancelled)
{
    HostDatabase& database = HostDatabase::Instance();
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < database.EntityCount(); ++i) {
        if (database.IsLive(i) && (database.EntityAt(i).typeCode & mask) != 0) {
            candidates.push_back(i);
        }
    }
    const std::optional<std::wstring> scriptPath = PickScriptPath();
    PickAnswer answer = scriptPath ? AnswerFromScript(*scriptPath, candidates)
                                   : AskUserToPick(prompt, candidates);
    if (!multiple && answer.indexes.size() > 1) {
        answer.indexes.erase(answer.indexes.begin() + 1, answer.indexes.end());
    }
    // Selection is set even when the answer is cancelled, if it still carries indexes.
    for (std::size_t index : answer.indexes) {
        database.SetSelected(index, true);
    }
    cancelled = answer.cancelled;
    return answer.indexes;
}

} // namespace standin
