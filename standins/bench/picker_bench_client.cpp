// Plays the editor host program for scripts/bench-picker: the add-in starts it
// (in place of TorlaRigsmithWrapper.exe) with the pipe's name. It announces a
// work folder, makes one geometry request and measures how long the add-in
// takes until its picker accepts input, cancels the picker and measures how
// long the answer then takes, writes both into the file named by
// BENCH_PICKER_RESULT and closes the host.
//
// Result line: "ready_ms=R answered_ms=A rows=N" or "error=TEXT".

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "resources/addin_resource.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kOpenPatienceMs = 10000;
constexpr auto kPickerPatience = std::chrono::seconds(300);
constexpr UINT kAnswerPatienceMs = 30000;

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void WriteResult(const std::string& line)
{
    const std::wstring path = Environment(L"BENCH_PICKER_RESULT");
    if (path.empty()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    if (FILE* file = _wfopen(path.c_str(), L"ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

HANDLE OpenPipe(const std::wstring& name)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kOpenPatienceMs);
    for (;;) {
        const HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                          nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            DWORD mode = PIPE_READMODE_MESSAGE;
            ::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
            return pipe;
        }
        // Between two clients the one instance is briefly busy.
        if (::GetLastError() != ERROR_PIPE_BUSY || Clock::now() > deadline) {
            return INVALID_HANDLE_VALUE;
        }
        ::WaitNamedPipeW(name.c_str(), 100);
    }
}

bool Send(const std::wstring& pipeName, const std::string& message, HANDLE* keepOpen = nullptr)
{
    const HANDLE pipe = OpenPipe(pipeName);
    if (pipe == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool sent = ::WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) != FALSE;
    if (keepOpen != nullptr && sent) {
        *keepOpen = pipe;
    } else {
        ::CloseHandle(pipe);
    }
    return sent;
}

struct PickerSearch {
    HWND found = nullptr;
};

BOOL CALLBACK FindPicker(HWND window, LPARAM context)
{
    wchar_t title[32] = {};
    wchar_t className[16] = {};
    ::GetWindowTextW(window, title, 32);
    ::GetClassNameW(window, className, 16);
    if (std::wstring(title) == L"STL picker" && std::wstring(className) == L"#32770" && ::IsWindowVisible(window) &&
        ::IsWindowEnabled(window)) {
        reinterpret_cast<PickerSearch*>(context)->found = window;
        return FALSE;
    }
    return TRUE;
}

// The picker is shown, enabled, and its thread handles messages again.
HWND WaitForPickerTakingInput()
{
    const auto deadline = Clock::now() + kPickerPatience;
    while (Clock::now() < deadline) {
        PickerSearch search;
        ::EnumWindows(&FindPicker, reinterpret_cast<LPARAM>(&search));
        DWORD_PTR answer = 0;
        if (search.found != nullptr &&
            ::SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerPatienceMs, &answer)) {
            return search.found;
        }
        ::Sleep(1);
    }
    return nullptr;
}

void CloseHostOf(HWND picker)
{
    DWORD hostProcess = 0;
    ::GetWindowThreadProcessId(picker, &hostProcess);
    struct HostSearch {
        DWORD process;
        HWND found;
    } search{hostProcess, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<HostSearch*>(context);
            DWORD owner = 0;
            wchar_t className[32] = {};
            ::GetWindowThreadProcessId(window, &owner);
            ::GetClassNameW(window, className, 32);
            if (owner == s->process && std::wstring(className) == L"StandinHostWindow") {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
}

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

int Run(const std::wstring& pipeName)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::string folder;
    for (const wchar_t* c = temp; *c != L'\0'; ++c) {
        folder += static_cast<char>(*c < 0x80 ? *c : '_');
    }
    if (!Send(pipeName, folder)) {
        WriteResult("error=the folder message could not be sent");
        return 1;
    }

    HANDLE pipe = INVALID_HANDLE_VALUE;
    const std::string request = "Need stl path";
    const auto start = Clock::now();
    if (!Send(pipeName, request, &pipe)) {
        WriteResult("error=the request could not be sent");
        return 1;
    }
    const HWND picker = WaitForPickerTakingInput();
    const auto ready = Clock::now();
    if (picker == nullptr) {
        ::CloseHandle(pipe);
        WriteResult("error=the picker did not appear");
        return 1;
    }
    const LRESULT rows = ::SendMessageW(::GetDlgItem(picker, IDC_LEVEL_LIST), LVM_GETITEMCOUNT, 0, 0);

    const auto cancelled = Clock::now();
    ::PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(picker, IDCANCEL)));
    char reply[16] = {};
    DWORD read = 0;
    const BOOL answered = ::ReadFile(pipe, reply, sizeof(reply), &read, nullptr);
    const auto answeredAt = Clock::now();
    ::CloseHandle(pipe);
    CloseHostOf(picker);
    if (!answered) {
        WriteResult("error=no answer after Cancel");
        return 1;
    }
    char line[160] = {};
    std::snprintf(line, sizeof(line), "ready_ms=%.1f answered_ms=%.1f rows=%ld", Milliseconds(ready - start),
                  Milliseconds(answeredAt - cancelled), static_cast<long>(rows));
    WriteResult(line);
    return 0;
}

} // namespace

int wmain(int /*argc*/, wchar_t** /*argv*/)
{
    // The pipe's name is the command line's last option; read from the line
    // itself, as a folder ending in a backslash before its closing quote
    // would take the rest of the line into its argument.
    const std::wstring line = ::GetCommandLineW();
    const std::wstring option = L"--pipeName=";
    const std::size_t at = line.rfind(option);
    if (at == std::wstring::npos) {
        WriteResult("error=no --pipeName= on the command line");
        return 2;
    }
    std::wstring name = line.substr(at + option.size());
    name.erase(std::remove_if(name.begin(), name.end(), [](wchar_t c) { return c == L'"' || c == L' '; }),
               name.end());
    return Run(name);
}
