#include "wrapper/work_folder.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "common/path_probe.h"

namespace {

// Far more names than runs can take at once; a folder full of them is not
// searched without end.
constexpr int kMostAttempts = 100000;

bool IsFree(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // Only "not found" makes a name free; a name that cannot be examined stays taken.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

std::wstring TemporaryFolder()
{
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    std::wstring folder(buffer, length);
    if (folder.back() != L'\\') {
        folder += L'\\';
    }
    return folder;
}

Result<std::wstring> CreateWorkFolder(const std::wstring& temporaryFolder)
{
    if (temporaryFolder.empty()) {
        return Status::Failure(FailureKind::kSystem, "the system names no temporary folder that fits a path");
    }
    std::wstring base = temporaryFolder;
    if (base.back() != L'\\') {
        base += L'\\';
    }
    for (int number = 0; number < kMostAttempts; ++number) {
        const std::wstring candidate = base + L"Rigsmith" + (number == 0 ? L"" : std::to_wstring(number));
        if (!IsFree(candidate)) {
            continue;
        }
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            return candidate;
        }
        // Another run took the name between the test and the creation: its
        // folder is not ours to share, so go on with the next name.
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            return SystemFailure("create", candidate, error);
        }
    }
    return Status::Failure(FailureKind::kSystem, "every name from " + QuotedPath(base + L"Rigsmith") + " to " +
                                                     QuotedPath(base + L"Rigsmith" +
                                                                std::to_wstring(kMostAttempts - 1)) +
                                                     " is taken");
}

Status DeleteWorkFolder(const std::wstring& folder)
{
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(folder), error);
    if (!PathExists(folder)) {
        return {};
    }
    return Status::Failure(FailureKind::kSystem,
                           "cannot remove " + QuotedPath(folder) + " completely: " +
                               (error ? error.message() : std::string("something in it is still in use")));
}
