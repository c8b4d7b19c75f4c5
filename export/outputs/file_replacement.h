#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "common/status.h"
#include "common/unique_handle.h"

// Files written in place of others, whole or not at all: new content goes to
// a file of its own, which is checked (every byte written, and the file's size
// after the flush) before it is moved over its target; a set of files is
// replaced together, so that a failure part-way puts back what was there.

// Creates `folder` and every missing folder above it. Fails (kSystem, with
// the system's reason and the folder that could not be made) unless it exists
// as a folder afterwards.
Status CreateFolderTree(const std::wstring& folder);

// A new file being written, for a target it will later replace. The file is
// deleted when the object goes, unless it was moved away by then.
class NewFile {
public:
    // A new file at exactly `path`; failures name `target` (what the user
    // knows) rather than the path of the file itself.
    static Result<NewFile> Create(const std::wstring& path, const std::wstring& target);
    // A new file under a name beside `target` that no other writer uses.
    static Result<NewFile> CreateBeside(const std::wstring& target);

    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // Appends `bytes`. A write that the system reports done with fewer bytes
    // than asked is a failure: the file would be cut short.
    Status Write(std::span<const std::uint8_t> bytes);
    // Flushes and closes the file; fails unless it then holds exactly the
    // bytes written.
    Status Close();

    [[nodiscard]] const std::wstring& Path() const { return path_; }
    [[nodiscard]] const std::wstring& Target() const { return target_; }
    [[nodiscard]] std::uint64_t Length() const { return written_; }

private:
    NewFile(UniqueHandle file, std::wstring path, std::wstring target);
    // Closes the file and deletes it, when it is still there.
    void Discard() noexcept;

    UniqueHandle file_;
    std::wstring path_;
    std::wstring target_;
    std::uint64_t written_ = 0;
};

// A file written in full (`staged`) and the file it is to become (`target`).
struct StagedFile {
    std::wstring staged;
    std::wstring target;
};

// Moves every staged file over its target as one set: first each existing
// target is moved aside, then each staged file takes its target's name, and
// only then is what was moved aside deleted (a single file simply replaces its
// target in one step). When any step fails, every step
// before it is undone in reverse order, so each target is as it was and each
// staged file is back under its own name; the failure (kSystem) names the file
// and gives the system's reason. A target held by another program is waited
// for a few seconds; a target that is a folder or is read-only is not
// replaced. The targets must be distinct files.
Status ReplaceFilesTogether(std::span<const StagedFile> files);

// The new content of one file.
struct FileContent {
    std::wstring path;
    std::span<const std::uint8_t> bytes;
};

// Puts each content in its file, creating the folders above them, as one set:
// every file is written beside its target and checked first, then all are
// moved over their targets by ReplaceFilesTogether. So each file either keeps
// its old content or has the whole new content, and either every file was
// replaced or none was. Fails (kSystem, with the system's reason, such as
// access denied or a full disk, and the path) on any failure, including a
// path that is a folder.
Status WriteFilesReplacing(std::span<const FileContent> files);
// The same for one file.
Status WriteFileReplacing(const std::wstring& path, std::span<const std::uint8_t> bytes);

// The steps of WriteFileReplacing for a file that is written piece by piece
// by its own writer: checks `path` and makes the folders above it (failing as
// WriteFileReplacing does), a name beside it that no other writer uses for
// the new file, and the move of the finished file (written, flushed, closed
// and checked) over it, as ReplaceFilesTogether moves one file.
Status PrepareToReplace(const std::wstring& path);
std::wstring TemporaryNameFor(const std::wstring& target);
Status MoveIntoPlace(const std::wstring& temporary, const std::wstring& target);

// The call that writes one piece of a new file: WriteFile, unless a test puts
// in another to act out what disks rarely do, such as a write that takes fewer
// bytes than asked while reporting success.
using FilePieceWriter = BOOL (*)(HANDLE file, const void* bytes, DWORD wanted, DWORD* written);

// Puts `writer` in place of WriteFile for new files while the object lives.
// For tests; not for use while another thread writes files.
class ScopedFilePieceWriter {
public:
    explicit ScopedFilePieceWriter(FilePieceWriter writer);
    ~ScopedFilePieceWriter();
    ScopedFilePieceWriter(const ScopedFilePieceWriter&) = delete;
    ScopedFilePieceWriter& operator=(const ScopedFilePieceWriter&) = delete;

private:
    FilePieceWriter previous_;
};
