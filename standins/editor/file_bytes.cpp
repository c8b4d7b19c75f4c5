/*
 * Reads a whole file into a string, and replaces a file by writing a sibling ".partial" file and
 * moving it over the target.
 */
#include "file_bytes.h"

#include <windows.h>

#include "common/unique_handle.h"

std::optional<std::string> ReadFileBytes(const std::wstring& path)
{
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // Files over MAXDWORD bytes are refused, as one ReadFile call takes a DWORD count.
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart > MAXDWORD) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // One read must return every byte; an empty file skips the read and gives an empty string.
    if (!bytes.empty() && (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

bool ReplaceFileBytes(const std::wstring& path, std::string_view bytes)
{
    const std::wstring partial = path + L".partial";
    {
        const UniqueHandle file(::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            return false;
        }
        DWORD written = 0;
        if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size()) {
            ::DeleteFileW(partial.c_str());
            return false;
        }
    }
    // The write handle closed with its scope above, so the file moves whole;
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
    if (!::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(partial.c_str());
        return false;
    }
    return true;
}
