#include "addin/addin_state.h"

#include <windows.h>

#include <mutex>

#include "addin/editor_command_line.h"
#include "addin/stl_picker.h"
#include "common/system_error_text.h"
#include "common/text_encoding.h"
#include "common/ui/resource_module.h"

AddinState::AddinState(std::wstring editorProgramPath, std::wstring languageTag, std::wstring machineDirectory)
    : editorProgramPath_(std::move(editorProgramPath)),
      languageTag_(std::move(languageTag)),
      machineDirectory_(std::move(machineDirectory))
{
}

AddinState::~AddinState() = default;

AddinState& AddinState::Instance(const std::wstring& editorProgramPath, const std::wstring& languageTag,
                                 const std::wstring& machineDirectory)
{
    static AddinState* state = nullptr;
    static std::once_flag once;
    std::call_once(once, [&] {
        // The channel's thread runs code of this module for as long as the host
        // lives: pin the module so that no unload can pull the code from under
        // it, and leave the state to the end of the process.
        HMODULE self = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                             reinterpret_cast<LPCWSTR>(&AddinState::Instance), &self);
        state = new AddinState(editorProgramPath, languageTag, machineDirectory);
    });
    return *state;
}

bool AddinState::EditorIsRunning() const
{
    DWORD exitCode = 0;
    return editorProcess_ && ::GetExitCodeProcess(editorProcess_.Get(), &exitCode) && exitCode == STILL_ACTIVE;
}

void AddinState::BringEditorToFront() const
{
    struct Search {
        DWORD processId;
        HWND found;
    } search{::GetProcessId(editorProcess_.Get()), nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
        ::SetForegroundWindow(search.found);
    }
}

Status AddinState::StartEditor(bool hostIsMetric)
{
    // A new picker for the new run, in place before the run starts: its first
    // act is to name its work folder over the channel, and that must reach
    // this picker, not the last run's. A request the previous picker may still
    // be serving came from the run that has ended: nobody waits for its answer,
    // and it would keep the channel from serving the new run. The previous
    // picker lives on until that request has returned.
    if (const auto previous = channel_.CurrentPicker()) {
        previous->Shutdown();
    }
    std::shared_ptr<STLPicker> picker = MakeStlPicker();
    bool pickerMade = false;
    DWORD pickerError = 0;
    {
        ScopedResourceModule resources(ModuleOfThisCode());
        pickerMade = picker->CreateHidden();
        pickerError = pickerMade ? 0 : ::GetLastError();
    }
    if (!pickerMade) {
        // The run goes ahead: a picker without a window fails every request,
        // and the editor host program then offers its own file dialog.
        ::OutputDebugStringW((L"Torla Rigsmith: the STL picker could not be made (" +
                              Utf8ToWide(SystemErrorText(pickerError)) +
                              L"); the editor's own file dialog serves its geometry requests")
                                 .c_str());
    }
    channel_.SetPicker(picker);

    std::wstring commandLine = BuildEditorCommandLine(editorProgramPath_, languageTag_, machineDirectory_,
                                                      hostIsMetric, Utf8ToWide(channel_.PipeName()));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(editorProgramPath_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return SystemFailure("start", editorProgramPath_, ::GetLastError());
    }
    editorProcess_.Reset(process.hProcess);
    ::CloseHandle(process.hThread);
    return {};
}
