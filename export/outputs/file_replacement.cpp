#include "outputs/file_replacement.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "common/path_probe.h"
#include "common/unique_handle.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes)
{
    constexpr size_t kMaxWrite = size_t{64} << 20;
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min(kMaxWrite, bytes.size()));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), wanted, &written, nullptr) || written != wanted) {
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

// Writes the bytes to a new file of its own; its name goes to `temporary` once
// it exists. On failure, the system's error code of the call that failed.
DWORD WriteTemporaryFile(const std::wstring& target, std::span<const std::uint8_t> bytes, std::wstring& temporary)
{
    UniqueHandle file;
    std::wstring name;
    for (unsigned attempt = 0; attempt < 16 && !file; ++attempt) {
        name = TemporaryNameFor(target, attempt);
        file.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return ::GetLastError();
        }
    }
    if (!file) {
        return ERROR_FILE_EXISTS;
    }
    temporary = name;
    DWORD error = ERROR_SUCCESS;
    if (!WriteAll(file.Get(), bytes) || !::FlushFileBuffers(file.Get())) {
        error = ::GetLastError();
    }
    if (::CloseHandle(file.Release()) == FALSE && error == ERROR_SUCCESS) {
        error = ::GetLastError();
    }
    return error;
}

bool IsHeldByAnotherProgram(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Scanners and viewers hold a file for moments; a program that keeps it open
// makes the move fail. The system's error code when it does.
DWORD MoveOver(const std::wstring& temporary, const std::wstring& target)
{
    constexpr std::array<DWORD, 6> kWaitsMs = {50, 100, 200, 400, 600, 650};
    for (size_t attempt = 0;; ++attempt) {
        if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return ERROR_SUCCESS;
        }
        const DWORD error = ::GetLastError();
        if (attempt == kWaitsMs.size() || !IsHeldByAnotherProgram(error) || IsExistingFolder(target)) {
            return error;
        }
        ::Sleep(kWaitsMs[attempt]);
    }
}

} // namespace

// A name beside `target` that no other writer uses: this process's id and a counter.
std::wstring TemporaryNameFor(const std::wstring& target, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    return target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L"-" +
           std::to_wstring(attempt) + L".rigsmith-part";
}

Status MoveIntoPlace(const std::wstring& temporary, const std::wstring& target)
{
    const DWORD error = MoveOver(temporary, target);
    return error == ERROR_SUCCESS ? Status() : SystemFailure("write", target, error);
}

Status CreateFolderTree(const std::wstring& folder)
{
    // Every prefix ending before a separator, from the top; the root and share
    // parts fail to be made, which is fine: the last check decides. The error
    // worth telling is that of the first folder that could not be made.
    DWORD firstError = ERROR_SUCCESS;
    std::wstring firstFailed;
    const auto create = [&](const std::wstring& path) {
        if (!::CreateDirectoryW(path.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS && !IsExistingFolder(path) && firstError == ERROR_SUCCESS) {
                firstError = error;
                firstFailed = path;
            }
        }
    };
    for (size_t i = 1; i < folder.size(); ++i) {
        if (IsSeparator(folder[i]) && !IsSeparator(folder[i - 1])) {
            create(folder.substr(0, i));
        }
    }
    create(folder);
    if (IsExistingFolder(folder)) {
        return {};
    }
    if (firstError == ERROR_SUCCESS) {
        // Something that is not a folder stands in the way.
        firstError = ERROR_ALREADY_EXISTS;
        firstFailed = folder;
    }
    return SystemFailure("create the folder", firstFailed, firstError);
}

Status PrepareToReplace(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    if (path.empty() || IsSeparator(path.back())) {
        return SystemFailure("write", path, ERROR_INVALID_NAME);
    }
    if (IsExistingFolder(path)) {
        return Status::Failure(FailureKind::kSystem,
                                     "cannot write " + QuotedPath(path) + ": a folder of that name is in the way");
    }
    if (separator != std::wstring::npos && separator > 0) {
        if (Status folder = CreateFolderTree(path.substr(0, separator)); !folder) {
            return folder;
        }
    }
    return {};
}

Status WriteFileReplacing(const std::wstring& path, std::span<const std::uint8_t> bytes)
{
    if (Status prepared = PrepareToReplace(path); !prepared) {
        return prepared;
    }
    std::wstring temporary;
    DWORD error = WriteTemporaryFile(path, bytes, temporary);
    if (error == ERROR_SUCCESS) {
        error = MoveOver(temporary, path);
        if (error == ERROR_SUCCESS) {
            return {};
        }
    }
    if (!temporary.empty()) {
        ::DeleteFileW(temporary.c_str());
    }
    return SystemFailure("write", path, error);
}
