/*
 * A file is written in place of a target through a temporary sibling. Create prepares the target
 * for replacement, notes the topmost folder that is still missing, and opens a new temporary name.
 * Append gathers bytes into 1 MiB writes, and Overwrite and Reread reach back into bytes already
 * appended, whether they are in the file or still in the buffer. Commit flushes, checks the size,
 * closes the file and moves it into place. Until Commit succeeds, the destructor abandons the
 * file: it deletes the temporary and removes the empty folders made for it. written_ counts the
 * bytes in the file, and buffer_ holds those that follow them.
 */
#include "outputs/streamed_output_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/path_probe.h"
#include "outputs/file_replacement.h"

namespace {

// Appends are gathered into writes of this size.
constexpr std::size_t kWriteSize = std::size_t{1} << 20;

// WriteFile and ReadFile take 32-bit counts.
constexpr std::size_t kMaxTransfer = std::size_t{64} << 20;

std::wstring ParentFolder(const std::wstring& path)
{
    // Runs of trailing separators are skipped, so "C:\a\\b" gives "C:\a". A path with no
    // separator, or whose only separators are at its start, gives an empty text.
    std::size_t end = path.find_last_of(L"\\/");
    while (end != std::wstring::npos && end > 0 && (path[end - 1] == L'\\' || path[end - 1] == L'/')) {
        --end;
    }
    return end == std::wstring::npos || end == 0 ? std::wstring() : path.substr(0, end);
}

// The topmost folder above `target` that does not exist yet, which making the
// file's folders creates; empty when its folder exists.
std::wstring FirstMissingFolder(const std::wstring& target)
{
    std::wstring missing;
    // The walk goes upward while each parent is missing and keeps the highest missing one. For
    // example, target "D:\out\x\y\f" with only "D:\out" present gives "D:\out\x".
    for (std::wstring folder = ParentFolder(target); !folder.empty() && !IsExistingFolder(folder);
         folder = ParentFolder(folder)) {
        missing = folder;
    }
    return missing;
}

// Removes the folders from the file's own up to `topmost`, as far as they are
// empty: what was made for a file that is not kept.
void RemoveMadeFolders(const std::wstring& target, const std::wstring& topmost) noexcept
{
    if (topmost.empty()) {
        return;
    }
    // Folders are removed from the file's own folder upward. The walk stops at the first folder
    // that cannot be removed, since RemoveDirectoryW fails on a folder that is not empty, or once
    // topmost itself is gone. Each parent is a prefix of the target, so comparing lengths tells
    // when topmost is reached.
    for (std::wstring folder = ParentFolder(target); folder.size() >= topmost.size(); folder = ParentFolder(folder)) {
        if (!::RemoveDirectoryW(folder.c_str()) || folder.size() == topmost.size()) {
            return;
        }
    }
}

} // namespace

Result<std::unique_ptr<StreamedOutputFile>> StreamedOutputFile::Create(const std::wstring& target)
{
    // This is measured before anything is made, so every later failure can remove just the folders
    // that did not exist before.
    const std::wstring firstMadeFolder = FirstMissingFolder(target);
    if (Status prepared = PrepareToReplace(target); !prepared) {
        RemoveMadeFolders(target, firstMadeFolder);
        return prepared;
    }
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        // Each attempt takes a fresh temporary name, and CREATE_NEW fails rather than reuse an
        // existing file. Share mode 0 keeps other openers out while the file is being made.
        std::wstring temporary = TemporaryNameFor(target);
        // Read as well: what follows a place left open is read back once it is filled.
        UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            return std::unique_ptr<StreamedOutputFile>(
                new StreamedOutputFile(target, std::move(temporary), firstMadeFolder, std::move(file)));
        }
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    RemoveMadeFolders(target, firstMadeFolder);
    return SystemFailure("write", target, error);
}

StreamedOutputFile::StreamedOutputFile(std::wstring target, std::wstring temporary, std::wstring firstMadeFolder,
                                       UniqueHandle file)
    : target_(std::move(target)), temporary_(std::move(temporary)), firstMadeFolder_(std::move(firstMadeFolder)),
      file_(std::move(file))
{
    // The buffer is reserved once, so gathering appends never reallocates it.
    buffer_.reserve(kWriteSize);
}

StreamedOutputFile::~StreamedOutputFile()
{
    // committed_ is set only after the move succeeds, so any earlier exit, including by exception,
    // leaves no temporary file behind.
    if (!committed_) {
        Abandon();
    }
}

void StreamedOutputFile::Fail(std::uint32_t systemError, const char* action) const
{
    throw StreamFailure(SystemFailure(action, target_, systemError));
}

void StreamedOutputFile::Seek(std::uint64_t offset)
{
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN)) {
        Fail(::GetLastError());
    }
}

void StreamedOutputFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    Seek(offset);
    while (!bytes.empty()) {
        const auto wanted = static_cast<DWORD>(std::min(kMaxTransfer, bytes.size()));
        DWORD written = 0;
        if (!::WriteFile(file_.Get(), bytes.data(), wanted, &written, nullptr)) {
            Fail(::GetLastError());
        }
        if (written == 0) {
            // A write that takes nothing and names no reason: the disk is full, as far as anyone can tell.
            Fail(ERROR_DISK_FULL);
        }
        bytes = bytes.subspan(written);
    }
}

void StreamedOutputFile::WriteBuffered()
{
    if (!buffer_.empty()) {
        WriteAt(written_, buffer_);
        written_ += buffer_.size();
        buffer_.clear();
    }
}

void StreamedOutputFile::Append(std::span<const std::uint8_t> bytes)
{
    // A large append with nothing waiting goes straight to the file and skips a copy. When bytes
    // are already waiting, the append is gathered behind them so the file stays in order.
    if (buffer_.empty() && bytes.size() >= kWriteSize) {
        WriteAt(written_, bytes);
        written_ += bytes.size();
        return;
    }
    while (!bytes.empty()) {
        // The buffer is filled to exactly kWriteSize, written, and then filled again. For example,
        // with 900 KiB waiting and 300 KiB appended, 124 KiB fill the buffer, 1 MiB is written and
        // 176 KiB wait.
        const std::size_t count = std::min(bytes.size(), kWriteSize - buffer_.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        bytes = bytes.subspan(count);
        if (buffer_.size() == kWriteSize) {
            WriteBuffered();
        }
    }
}

void StreamedOutputFile::Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    // Only bytes already appended may be overwritten, and the range may end inside the buffer.
    if (offset + bytes.size() > written_ + buffer_.size()) {
        throw StreamFailure(Status::Failure(FailureKind::kUnexpected, "overwriting bytes that were never written"));
    }
    // What is already in the file is written again there; what still waits in the buffer is changed there.
    const std::size_t inFile = offset < written_ ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                                       bytes.size(), written_ - offset))
                                                 : 0;
    // For example, with written_ at 1000 and 200 bytes buffered, overwriting 50 bytes at 980 puts
    // 20 into the file at 980 and the other 30 into the buffer from index 0.
    if (inFile > 0) {
        WriteAt(offset, bytes.first(inFile));
    }
    const std::span<const std::uint8_t> rest = bytes.subspan(inFile);
    std::copy(rest.begin(), rest.end(),
              buffer_.begin() + static_cast<std::ptrdiff_t>(offset + inFile - written_));
}

void StreamedOutputFile::Reread(std::uint64_t offset, std::span<std::uint8_t> into)
{
    // The offset is checked first and then the size against what remains, so neither test adds two
    // numbers that could overflow.
    if (offset > Length() || into.size() > Length() - offset) {
        throw StreamFailure(Status::Failure(FailureKind::kUnexpected, "reading back bytes that were never written"));
    }
    const std::size_t inFile =
        offset < written_ ? static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), written_ - offset)) : 0;
    if (inFile > 0) {
        // The part that lies in the file is read from disk. Seek is needed because the file
        // pointer is wherever the last write left it.
        Seek(offset);
        std::span<std::uint8_t> left = into.first(inFile);
        while (!left.empty()) {
            const auto wanted = static_cast<DWORD>(std::min(kMaxTransfer, left.size()));
            DWORD read = 0;
            if (!::ReadFile(file_.Get(), left.data(), wanted, &read, nullptr)) {
                Fail(::GetLastError(), "read back");
            }
            if (read == 0) {
                Fail(ERROR_HANDLE_EOF, "read back");
            }
            left = left.subspan(read);
        }
    }
    // The rest lies in the buffer, starting at index offset + inFile - written_. That index is 0
    // whenever the range crossed from the file into the buffer.
    const std::span<std::uint8_t> rest = into.subspan(inFile);
    if (!rest.empty()) {
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(offset + inFile - written_), rest.size(),
                    rest.begin());
    }
}

Status StreamedOutputFile::Commit()
{
    try {
        WriteBuffered();
        // The temporary is flushed before its size is checked and it is closed, so its data
        // reaches the disk before it can take the target's place.
        if (!::FlushFileBuffers(file_.Get())) {
            Fail(::GetLastError());
        }
        // A file shorter than what was written to it must never take the target's place.
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file_.Get(), &size)) {
            Fail(::GetLastError());
        }
        if (static_cast<std::uint64_t>(size.QuadPart) != written_) {
            throw StreamFailure(Status::Failure(
                FailureKind::kSystem, "cannot write " + QuotedPath(target_) + ": it holds " +
                                          std::to_string(size.QuadPart) + " bytes after " + std::to_string(written_) +
                                          " were written (is the disk full?)"));
        }
        // Release hands the handle to CloseHandle, so UniqueHandle does not close it a second
        // time. The file is closed before MoveIntoPlace moves it.
        if (!::CloseHandle(file_.Release())) {
            Fail(::GetLastError());
        }
    } catch (const StreamFailure& failure) {
        // Any failure above leaves the target as it was: the temporary is deleted and the folders
        // made for it are removed.
        Abandon();
        return failure.Failure();
    }
    if (Status moved = MoveIntoPlace(temporary_, target_); !moved) {
        // When the move fails, the temporary is still deleted and committed_ stays false.
        Abandon();
        return moved;
    }
    committed_ = true;
    return {};
}

void StreamedOutputFile::Abandon() noexcept
{
    // The handle is closed first, so that DeleteFileW removes a file that is no longer held open.
    file_.Reset();
    ::DeleteFileW(temporary_.c_str());
    RemoveMadeFolders(target_, firstMadeFolder_);
}
