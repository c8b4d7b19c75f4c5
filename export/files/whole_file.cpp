#include "files/whole_file.h"

#include <algorithm>
#include <new>
#include <vector>

#include "common/system_error_text.h"
#include "files/file_presence.h"
#include "files/opened_file.h"

namespace {

// The file opened for reading, or how opening it failed. The system's error is
// read at once, right after the call that set it.
struct Opening {
    explicit Opening(const std::wstring& path) : file(path)
    {
        if (!file.IsOpen()) {
            result.code = kWholeFileNotReadable;
            result.systemError = LastSystemError();
            result.absent = MeansNoSuchFile(path, result.systemError);
        }
    }

    OpenedFile file;
    FileReadResult result;
};

FileReadResult Failure(WholeFileResult code, std::uint32_t systemError = 0)
{
    FileReadResult result;
    result.code = code;
    result.systemError = systemError;
    return result;
}

// Whether the opened file can be read and how long it is, the start both
// readers share: Ok when reading can begin.
FileReadResult SizeOfOpenedFile(Opening& opening, std::uint64_t& size)
{
    if (!opening.result.Ok()) {
        return opening.result;
    }
    ClearLastSystemError();
    if (!opening.file.Size(size)) {
        return Failure(kWholeFileReadFailed, LastSystemError());
    }
    return {};
}

// Reads up to `count` bytes; 0 at the end of the file or on failure, with the
// system's error (0 at the end) in `systemError`.
std::size_t ReadSome(OpenedFile& file, std::uint8_t* data, std::size_t count, std::uint32_t& systemError)
{
    ClearLastSystemError();
    const std::size_t read = file.Read(data, count);
    systemError = read == 0 ? LastSystemError() : 0;
    return read;
}

} // namespace

bool IsReadableFile(const std::wstring& path)
{
    return OpenedFile(path).IsOpen();
}

FileReadResult ProbeFileForReading(const std::wstring& path)
{
    return Opening(path).result;
}

FileReadResult ReadWholeFile(const std::wstring& path, Bytes& bytes)
{
    bytes.clear();
    Opening opening(path);
    std::uint64_t size = 0;
    if (FileReadResult opened = SizeOfOpenedFile(opening, size); !opened.Ok()) {
        return opened;
    }
    if (size > 0xFFFFFFFFull) {
        return Failure(kWholeFileTooLarge);
    }
    if (size == 0) {
        return Failure(kWholeFileEmpty);
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return Failure(kWholeFileReadFailed);
    }
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        std::uint32_t error = 0;
        const std::size_t read = ReadSome(opening.file, bytes.data() + offset, bytes.size() - offset, error);
        if (read == 0) {
            // Shortened while being read, or a read error: not the whole file.
            bytes.clear();
            return Failure(kWholeFileReadFailed, error);
        }
        offset += read;
    }
    return {};
}

FileReadResult ReadFileInPieces(const std::wstring& path, const std::function<bool(std::uint64_t size)>& begin,
                                const std::function<bool(std::span<const std::uint8_t> piece)>& consume)
{
    Opening opening(path);
    std::uint64_t size = 0;
    if (FileReadResult opened = SizeOfOpenedFile(opening, size); !opened.Ok()) {
        return opened;
    }
    if (!begin(size)) {
        return {};
    }
    if (size == 0) {
        return Failure(kWholeFileEmpty);
    }
    std::vector<std::uint8_t> buffer(kFilePieceSize);
    std::uint64_t offset = 0;
    while (offset < size) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
        std::uint32_t error = 0;
        const std::size_t read = ReadSome(opening.file, buffer.data(), wanted, error);
        if (read == 0) {
            return Failure(kWholeFileReadFailed, error);
        }
        offset += read;
        if (!consume(std::span<const std::uint8_t>(buffer.data(), read))) {
            break;
        }
    }
    return {};
}
