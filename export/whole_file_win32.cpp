/*
 * Reads files through Win32 handles: OpenForReading gives a UniqueHandle that closes the file when
 * it leaves scope, the size comes from GetFileSizeEx, and ReadFile is called in a loop until that
 * many bytes have arrived. ReadWholeFile fills one buffer of the whole size, while
 * ReadFileInPieces tells a callback the size first and then hands it pieces read into one reused
 * buffer of kFilePieceSize.
 */
#include "whole_file.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

#include "unique_handle.h"

namespace {

// Shared as the C runtime's fopen shares, so a file another program is writing can still be read.
UniqueHandle OpenForReading(const std::wstring& path)
{
    // OPEN_EXISTING makes a missing file fail instead of being created.
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

} // namespace

bool IsReadableFile(const std::wstring& path)
{
    // A path holding L'\0' is refused, as the C string would end there and name another file.
    return path.find(L'\0') == std::wstring::npos && OpenForReading(path).IsValid();
}

int ReadWholeFile(const std::wstring& path, Bytes& bytes)
{
    bytes.clear();
    if (path.find(L'\0') != std::wstring::npos) {
        return kWholeFileNotReadable;
    }
    const UniqueHandle file = OpenForReading(path);
    if (!file) {
        return kWholeFileNotReadable;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) {
        return kWholeFileReadFailed;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > 0xFFFFFFFFull) {
        return kWholeFileTooLarge;
    }
    if (size.QuadPart == 0) {
        return kWholeFileEmpty;
    }
    try {
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return kWholeFileReadFailed;
    }
    // ReadFile takes a DWORD count, and each call asks for at most 64 MiB: a 150 MiB file is read
    // as 64, 64 and 22 MiB.
    constexpr DWORD kMaxRead = DWORD{64} << 20;
    size_t offset = 0;
    while (offset < bytes.size()) {
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(kMaxRead, bytes.size() - offset));
        DWORD read = 0;
        if (!::ReadFile(file.Get(), bytes.data() + offset, wanted, &read, nullptr) || read == 0) {
            // Shortened while being read, or a read error: not the whole file.
            bytes.clear();
            return kWholeFileReadFailed;
        }
        offset += read;
    }
    return kWholeFileRead;
}

int ReadFileInPieces(const std::wstring& path, const std::function<bool(std::uint64_t size)>& begin,
                     const std::function<bool(std::span<const std::uint8_t> piece)>& consume)
{
    if (path.find(L'\0') != std::wstring::npos) {
        return kWholeFileNotReadable;
    }
    const UniqueHandle file = OpenForReading(path);
    if (!file) {
        return kWholeFileNotReadable;
    }
    LARGE_INTEGER info{};
    if (!::GetFileSizeEx(file.Get(), &info) || info.QuadPart < 0) {
        return kWholeFileReadFailed;
    }
    const auto size = static_cast<std::uint64_t>(info.QuadPart);
    if (!begin(size)) {
        return kWholeFileRead;
    }
    if (size == 0) {
        return kWholeFileEmpty;
    }
    std::vector<std::uint8_t> buffer(kFilePieceSize);
    std::uint64_t offset = 0;
    while (offset < size) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), size - offset));
        DWORD read = 0;
        // The piece is overwritten by the next read, so consume must copy what it keeps; false
        // from it ends the loop, yet the result stays kWholeFileRead.
        if (!::ReadFile(file.Get(), buffer.data(), wanted, &read, nullptr) || read == 0) {
            return kWholeFileReadFailed;
        }
        offset += read;
        if (!consume(std::span<const std::uint8_t>(buffer.data(), read))) {
            break;
        }
    }
    return kWholeFileRead;
}
