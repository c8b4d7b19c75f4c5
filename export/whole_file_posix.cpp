// The whole-file reader of the native build, in which the portable export code
// is tested. Paths are taken as Windows writes them: both '\' and '/' separate,
// and the UTF-16 text becomes the UTF-8 bytes that POSIX file names are.
#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "text_encoding.h"

namespace {

// Owns one descriptor and closes it when destroyed unless it is negative, so a failed open held
// here is never closed; copying is deleted so no descriptor is closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int Get() const { return fd_; }

private:
    int fd_;
};

// A descriptor for a regular file, or -1.
int OpenRegularFile(const std::wstring& path)
{
    // A path holding L'\0' is refused, as the C string given to open would end at that character
    // and name another file.
    if (path.find(L'\0') != std::wstring::npos) {
        return -1;
    }
    std::string native = WideToUtf8(path);
    // Both separators become '/', so a path written as dir\part.stl opens dir/part.stl.
    std::replace(native.begin(), native.end(), '\\', '/');
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // open with O_RDONLY succeeds on a directory, so the type is checked on the open descriptor;
    // anything but a regular file is closed and refused.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        // errno is set after close, which may change it; when fstat itself failed, info stays
        // zeroed and EINVAL is chosen.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

bool IsReadableFile(const std::wstring& path)
{
    const FileDescriptor file(OpenRegularFile(path));
    return file.Get() >= 0;
}

int ReadWholeFile(const std::wstring& path, Bytes& bytes)
{
    bytes.clear();
    const FileDescriptor file(OpenRegularFile(path));
    if (file.Get() < 0) {
        return kWholeFileNotReadable;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || info.st_size < 0) {
        return kWholeFileReadFailed;
    }
    // A 4294967295-byte file is still read; a 4294967296-byte one gives kWholeFileTooLarge.
    if (static_cast<unsigned long long>(info.st_size) > 0xFFFFFFFFull) {
        return kWholeFileTooLarge;
    }
    if (info.st_size == 0) {
        return kWholeFileEmpty;
    }
    try {
        bytes.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return kWholeFileReadFailed;
    }
    size_t offset = 0;
    // read may return fewer bytes than asked, so offset advances by what came; 0 means the file
    // ended early, having shrunk since fstat, and then bytes is left empty.
    while (offset < bytes.size()) {
        const ssize_t count = ::read(file.Get(), bytes.data() + offset, bytes.size() - offset);
        if (count <= 0) {
            bytes.clear();
            return kWholeFileReadFailed;
        }
        offset += static_cast<size_t>(count);
    }
    return kWholeFileRead;
}

// begin sees the size before any read; false from it ends the call as kWholeFileRead with nothing
// read, and an empty file still reaches begin with 0 before kWholeFileEmpty.
int ReadFileInPieces(const std::wstring& path, const std::function<bool(std::uint64_t size)>& begin,
                     const std::function<bool(std::span<const std::uint8_t> piece)>& consume)
{
    const FileDescriptor file(OpenRegularFile(path));
    if (file.Get() < 0) {
        return kWholeFileNotReadable;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || info.st_size < 0) {
        return kWholeFileReadFailed;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (!begin(size)) {
        return kWholeFileRead;
    }
    if (size == 0) {
        return kWholeFileEmpty;
    }
    std::vector<std::uint8_t> buffer(kFilePieceSize);
    std::uint64_t offset = 0;
    while (offset < size) {
        const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
        const ssize_t count = ::read(file.Get(), buffer.data(), wanted);
        if (count <= 0) {
            return kWholeFileReadFailed;
        }
        offset += static_cast<std::uint64_t>(count);
        // The piece points into the one buffer that the next read overwrites, so consume must copy
        // what it keeps; false from it stops early, still as kWholeFileRead.
        if (!consume(std::span<const std::uint8_t>(buffer.data(), static_cast<size_t>(count)))) {
            break;
        }
    }
    return kWholeFileRead;
}
