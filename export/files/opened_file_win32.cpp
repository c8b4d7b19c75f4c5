/*
 * Opens and reads files for the Windows build through a HANDLE kept as an integer in ScopedHandle,
 * which closes it through Free. A failed open leaves the handle at -1 with the system's last error
 * set for the caller.
 */
#include "files/opened_file.h"

#include <windows.h>

#include <algorithm>

namespace {

// INVALID_HANDLE_VALUE, CreateFileW's failure, is the -1 that the owner takes as "none".
HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

void OpenedFile::HandleTraits::Free(std::intptr_t handle) noexcept
{
    ::CloseHandle(AsHandle(handle));
}

OpenedFile::OpenedFile(const std::wstring& path)
{
    // An embedded zero would shorten the name CreateFileW sees, so it is refused with
    // ERROR_INVALID_NAME.
    if (path.find(L'\0') != std::wstring::npos) {
        ::SetLastError(ERROR_INVALID_NAME);
        return;
    }
    // Shared as the C runtime's fopen shares, so a file another program is writing can still be read.
    handle_.Reset(reinterpret_cast<std::intptr_t>(::CreateFileW(path.c_str(), GENERIC_READ,
                                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                                OPEN_EXISTING,
                                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                                                nullptr)));
}

bool OpenedFile::IsOpen() const noexcept
{
    return handle_.IsValid();
}

bool OpenedFile::Size(std::uint64_t& size) const
{
    LARGE_INTEGER info{};
    // A negative size cannot fit the unsigned result, so the size counts as unknown.
    if (!::GetFileSizeEx(AsHandle(handle_.Get()), &info) || info.QuadPart < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.QuadPart);
    return true;
}

std::size_t OpenedFile::Read(std::uint8_t* data, std::size_t count)
{
    constexpr std::size_t kMaxRead = std::size_t{64} << 20;
    DWORD read = 0;
    // Each call reads at most 64 MiB, which also keeps the count within a DWORD. A larger request
    // returns a short count, and the caller must read again.
    if (!::ReadFile(AsHandle(handle_.Get()), data, static_cast<DWORD>(std::min(count, kMaxRead)), &read, nullptr)) {
        return 0;
    }
    return read;
}
