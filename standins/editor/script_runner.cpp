/*
 * Runs a script of editor actions in place of the window: it reads and parses the file, then
 * performs each action in order against the session's host callbacks. Each geometry request
 * replaces the kept answer, and an assignment uses whichever answer was kept last. An assignment
 * before any request therefore works on an empty answer, which AssignGeometry reports as naming no
 * file. A script that cannot be read or parsed ends the run with kEndedByScriptError before any
 * action runs.
 */
#include "script_runner.h"

#include <exception>
#include <optional>

#include "call_log.h"
#include "editor_run_end.h"
#include "editor_script.h"
#include "file_bytes.h"
#include "geometry_assignment.h"
#include "host_callbacks.h"
#include "common/text_encoding.h"

namespace {

void LogScriptError(int line, const std::string& message)
{
    AppendToCallLog(FramewrightLogRecord{"ScriptError", {}}.Add("line", std::to_string(line)).Add("message", message));
}

void AssignLastAnswer(const ScriptAction& action, const std::string& answer)
{
    // The script's parser is relied on to give an assignment at least two arguments: the machine
    // document and the component.
    const std::string& machineDocument = action.arguments[0];
    const std::string& componentGuid = action.arguments[1];
    AssignmentResult result;
    // An exception from the assignment becomes a failed result, so it is logged like any other
    // failure and the script goes on.
    try {
        result = AssignGeometry(Utf8ToWide(machineDocument), componentGuid, answer);
    } catch (const std::exception& error) {
        result = {false, {}, error.what()};
    }
    FramewrightLogRecord record{"AssignGeometry", {}};
    record.Add("machine", machineDocument).Add("component", componentGuid).Add("result", result.ok ? "ok" : "failed");
    if (result.ok) {
        std::string files;
        for (const std::string& name : result.storedFiles) {
            // Stored names are joined with ";", for example "part.stl;part (2).stl".
            files += (files.empty() ? "" : ";") + name;
        }
        record.Add("files", files);
    } else {
        record.Add("message", result.message);
    }
    AppendToCallLog(record);
}

} // namespace

std::string RunEditorScript(const std::wstring& scriptPath, const EditorSession& session)
{
    const std::optional<std::string> text = ReadFileBytes(scriptPath);
    if (!text) {
        LogScriptError(0, "cannot read the script " + WideToUtf8(scriptPath));
        return kEndedByScriptError;
    }
    const EditorScript script = ParseEditorScript(*text);
    if (!script.error.empty()) {
        LogScriptError(script.errorLine, script.error);
        return kEndedByScriptError;
    }
    std::string lastAnswer;
    for (const ScriptAction& action : script.actions) {
        switch (action.kind) {
        case ScriptActionKind::RequestGeometry:
            lastAnswer = RequestGeometry(session.geometryCallback).text;
            break;
        case ScriptActionKind::AssignGeometry:
            AssignLastAnswer(action, lastAnswer);
            break;
        case ScriptActionKind::Export:
            ExportMachine(session.exportCallback, action.arguments[0]);
            break;
        case ScriptActionKind::Close:
            // Close ends the run at once, and the actions after it are never performed.
            return kEndedByClose;
        }
    }
    return kEndedAtEndOfScript;
}
