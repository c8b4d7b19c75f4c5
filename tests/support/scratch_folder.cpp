/*
 * Gives tests a scratch folder and scoped environment changes. ScratchFolder makes a uniquely
 * named folder under the temporary folder when built, and throws if it cannot, then removes it
 * with everything inside when destroyed. MakeFolder and WriteFile take paths relative to it,
 * create missing parent folders and return the full path. ScopedEnvironmentVariable records a
 * variable's value, or its absence, replaces it, and puts back exactly what was there when
 * destroyed.
 */
#include "tests/support/scratch_folder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/guid_text.h"

ScratchFolder::ScratchFolder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns the size it needs when the buffer is too small, so a length above
    // MAX_PATH means nothing usable was copied.
    if (length == 0 || length > MAX_PATH) {
        throw std::runtime_error("no temporary folder");
    }
    // The temporary path already ends in a backslash, and the GUID keeps concurrent and repeated
    // runs apart.
    path_ = std::wstring(temp, length) + L"rigsmith-test-" + MakeGuidWString();
    // Fails when the folder already exists, so two objects never share one.
    if (!::CreateDirectoryW(path_.c_str(), nullptr)) {
        throw std::runtime_error("cannot create a scratch folder");
    }
}

ScratchFolder::~ScratchFolder()
{
    RemoveFolderTree(path_);
}

std::wstring ScratchFolder::MakeFolder(const std::wstring& relative) const
{
    const std::wstring full = *this / relative;
    std::error_code error;
    // Errors are ignored, since an existing folder is as good as a new one. A failure shows up
    // later when the test uses the path.
    std::filesystem::create_directories(full, error);
    return full;
}

std::wstring ScratchFolder::WriteFile(const std::wstring& relative, const std::string& bytes) const
{
    const std::filesystem::path full(*this / relative);
    std::error_code error;
    std::filesystem::create_directories(full.parent_path(), error);
    // Binary mode writes the bytes exactly, so "\r\n" is not turned into "\r\r\n"; trunc replaces
    // an existing file.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write a scratch file");
    }
    return full.wstring();
}

bool RemoveFolderTree(const std::wstring& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // True only when the path is gone afterwards; a file held open elsewhere can keep it there.
    return !std::filesystem::exists(path, error);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::wstring name, const std::wstring* value)
    : name_(std::move(name))
{
    // The size counts the terminator, so 0 means the variable is unset, while an empty value gives
    // 1.
    const DWORD size = ::GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (size > 0) {
        std::vector<wchar_t> buffer(size);
        ::GetEnvironmentVariableW(name_.c_str(), buffer.data(), size);
        oldValue_ = buffer.data();
        // Kept apart from oldValue_ so an empty variable is restored as empty, not removed.
        hadValue_ = true;
    }
    ::SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    ::SetEnvironmentVariableW(name_.c_str(), hadValue_ ? oldValue_.c_str() : nullptr);
}
