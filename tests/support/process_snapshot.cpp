/*
 * Looks at processes and threads through Toolhelp snapshots and ends processes by id.
 * ChildProcessIds and ThreadCount each take a fresh snapshot of the whole system and filter it.
 * TerminateProcesses skips any id it cannot open, kills each of the others with code 99 and waits
 * up to five seconds for it.
 */
#include "tests/support/process_snapshot.h"

#include <tlhelp32.h>

#include "common/unique_handle.h"

std::vector<DWORD> ChildProcessIds(DWORD parentId, const std::wstring& programName)
{
    std::vector<DWORD> ids;
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return ids;
    }
    PROCESSENTRY32W entry{};
    // The record size must be set before the first call, or the enumeration fails.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        // Only direct children are matched. The executable name is compared without regard to
        // case, e.g. "tool.EXE" matches "TOOL.exe".
        if (entry.th32ParentProcessID == parentId && ::lstrcmpiW(entry.szExeFile, programName.c_str()) == 0) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    return ids;
}

int ThreadCount(DWORD processId)
{
    // A thread snapshot always covers every process, so threads are filtered by owner below. The
    // return of -1 tells a failed snapshot apart from a count of 0.
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == processId) {
            ++count;
        }
    }
    return count;
}

void TerminateProcesses(const std::vector<DWORD>& processIds)
{
    for (const DWORD id : processIds) {
        UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (process && ::TerminateProcess(process.Get(), 99)) {
            ::WaitForSingleObject(process.Get(), 5000);
        }
    }
}
