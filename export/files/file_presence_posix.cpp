// Paths as the native build takes them (see opened_file_posix.cpp).
#include "files/file_presence.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "common/text_encoding.h"

// Only the error code counts. EISDIR makes a folder absent, as on Windows.
bool MeansNoSuchFile(const std::wstring& /*path*/, std::uint32_t systemError)
{
    // OpenedFile gives EISDIR for a folder.
    return systemError == ENOENT || systemError == ENOTDIR || systemError == EISDIR;
}

std::optional<FileStamp> StampOfFile(const std::wstring& path)
{
    // c_str would cut a path at an embedded zero, so such a path names no file.
    if (path.find(L'\0') != std::wstring::npos) {
        return std::nullopt;
    }
    std::string native = WideToUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds become one nanosecond count, so a change in either changes the
    // stamp.
    stamp.lastWrite = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000u +
                      static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    return stamp;
}
