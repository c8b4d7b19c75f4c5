// The native build, in which the portable export code is tested. Paths are
// taken as Windows writes them: both '\' and '/' separate, and the UTF-16 text
// becomes the UTF-8 bytes that POSIX file names are.
#include "files/opened_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/text_encoding.h"

void OpenedFile::HandleTraits::Free(std::intptr_t handle) noexcept
{
    ::close(static_cast<int>(handle));
}

OpenedFile::OpenedFile(const std::wstring& path)
{
    if (path.find(L'\0') != std::wstring::npos) {
        errno = EINVAL;
        return;
    }
    std::string native = WideToUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return;
    }
    handle_.Reset(fd);
}

bool OpenedFile::IsOpen() const noexcept
{
    return handle_.IsValid();
}

bool OpenedFile::Size(std::uint64_t& size) const
{
    struct stat info {};
    if (::fstat(static_cast<int>(handle_.Get()), &info) != 0 || info.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::size_t OpenedFile::Read(std::uint8_t* data, std::size_t count)
{
    const ssize_t read = ::read(static_cast<int>(handle_.Get()), data, count);
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}
