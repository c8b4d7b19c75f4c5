/*
 * Starts a program for a test and keeps its process handle in process_, the only state besides its
 * id. The destructor kills a program still running with exit code 99 and waits up to five seconds.
 */
#include "tests/support/child_process.h"

ChildProcess::ChildProcess(const std::wstring& program, const std::wstring& arguments,
                           const std::wstring& workingFolder)
{
    // The program path is quoted so a path with spaces stays one argument as argv[0].
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // On failure process_ stays empty, so Started is false, Id is 0 and WaitForExit returns
    // nothing.
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info)) {
        process_.Reset(info.hProcess);
        ::CloseHandle(info.hThread);
        id_ = info.dwProcessId;
    }
}

ChildProcess::~ChildProcess()
{
    if (IsRunning()) {
        ::TerminateProcess(process_.Get(), 99);
        ::WaitForSingleObject(process_.Get(), 5000);
    }
}

std::optional<DWORD> ChildProcess::WaitForExit(DWORD timeoutMs)
{
    // Gives nothing both when no process was started and when the wait times out.
    if (!process_ || ::WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process_.Get(), &code);
    return code;
}

bool ChildProcess::IsRunning() const
{
    DWORD code = 0;
    return process_ && ::GetExitCodeProcess(process_.Get(), &code) && code == STILL_ACTIVE;
}
