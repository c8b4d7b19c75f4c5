#include "files/whole_file.h"

#include <algorithm>
#include <new>
#include <vector>

#include "files/opened_file.h"

namespace {

// Whether the opened file can be read and how long it is, the start both
// readers share: kWholeFileRead when reading can begin.
int SizeOfOpenedFile(OpenedFile& file, std::uint64_t& size)
{
    if (!file.IsOpen()) {
        return kWholeFileNotReadable;
    }
    return file.Size(size) ? kWholeFileRead : kWholeFileReadFailed;
}

} // namespace

bool IsReadableFile(const std::wstring& path)
{
    return OpenedFile(path).IsOpen();
}

int ReadWholeFile(const std::wstring& path, Bytes& bytes)
{
    bytes.clear();
    OpenedFile file(path);
    std::uint64_t size = 0;
    if (const int opened = SizeOfOpenedFile(file, size); opened != kWholeFileRead) {
        return opened;
    }
    if (size > 0xFFFFFFFFull) {
        return kWholeFileTooLarge;
    }
    if (size == 0) {
        return kWholeFileEmpty;
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return kWholeFileReadFailed;
    }
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t read = file.Read(bytes.data() + offset, bytes.size() - offset);
        if (read == 0) {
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
    OpenedFile file(path);
    std::uint64_t size = 0;
    if (const int opened = SizeOfOpenedFile(file, size); opened != kWholeFileRead) {
        return opened;
    }
    if (!begin(size)) {
        return kWholeFileRead;
    }
    if (size == 0) {
        return kWholeFileEmpty;
    }
    std::vector<std::uint8_t> buffer(kFilePieceSize);
    std::uint64_t offset = 0;
    while (offset < size) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
        const std::size_t read = file.Read(buffer.data(), wanted);
        if (read == 0) {
            return kWholeFileReadFailed;
        }
        offset += read;
        if (!consume(std::span<const std::uint8_t>(buffer.data(), read))) {
            break;
        }
    }
    return kWholeFileRead;
}
