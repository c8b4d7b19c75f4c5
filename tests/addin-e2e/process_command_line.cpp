/*
 * Reads another process's command line from its memory. It resolves NtQueryInformationProcess from
 * ntdll at run time, asks for the process's PEB address, reads the PEB, then the process
 * parameters, then the command-line buffer they point to. Any failed step returns nullopt instead
 * of a partial string.
 */
#include "tests/addin-e2e/process_command_line.h"

#include <winternl.h>

#include "common/unique_handle.h"

namespace {

// Succeeds only if every byte of T was read; a partial read counts as failure.
template <typename T>
bool ReadRemote(HANDLE process, const void* address, T& value)
{
    SIZE_T read = 0;
    return ::ReadProcessMemory(process, address, &value, sizeof(T), &read) && read == sizeof(T);
}

} // namespace

std::optional<std::wstring> ProcessCommandLine(DWORD processId)
{
    using QueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryProcess>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (query == nullptr || !process) {
        return std::nullopt;
    }
    PROCESS_BASIC_INFORMATION basic{};
    ULONG size = 0;
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    // A nonzero NTSTATUS means the query failed, because success is 0.
    if (query(process.Get(), ProcessBasicInformation, &basic, sizeof(basic), &size) != 0 ||
        !ReadRemote(process.Get(), basic.PebBaseAddress, peb) ||
        !ReadRemote(process.Get(), peb.ProcessParameters, parameters)) {
        return std::nullopt;
    }
    // Length counts bytes and leaves out the terminator, so 40 bytes give 20 characters. An empty
    // command line is returned as "" without a read.
    std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    SIZE_T read = 0;
    // Buffer is an address in the other process, so it must be read with ReadProcessMemory and not
    // dereferenced.
    if (!text.empty() && (!::ReadProcessMemory(process.Get(), parameters.CommandLine.Buffer, text.data(),
                                               parameters.CommandLine.Length, &read) ||
                          read != parameters.CommandLine.Length)) {
        return std::nullopt;
    }
    return text;
}
