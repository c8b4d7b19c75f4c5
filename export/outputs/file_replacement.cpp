/*
 * Writes files so that each one ends with either its old content or its whole new content. NewFile
 * writes the new bytes under a unique name beside the target, checks every piece and the flushed
 * size, and deletes its file if the file was never moved away. SetReplacement then moves each
 * target aside, moves the new files into the targets' names and deletes what was set aside; on any
 * failure it undoes its steps, newest first. WriteFilesReplacing runs these in order: it prepares
 * the folders, writes and closes every file, then replaces them all. Every piece goes through the
 * writer in g_pieceWriter, which ScopedFilePieceWriter swaps.
 */
#include "outputs/file_replacement.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "common/path_probe.h"
#include "common/system_error_text.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

BOOL SystemWriteFile(HANDLE file, const void* bytes, DWORD wanted, DWORD* written)
{
    return ::WriteFile(file, bytes, wanted, written, nullptr);
}

// Read once per Write call; ScopedFilePieceWriter exchanges it and later puts the earlier writer
// back.
std::atomic<FilePieceWriter> g_pieceWriter{SystemWriteFile};

// A name beside `target` that no other writer uses: this process's id and a counter.
std::wstring NameBeside(const std::wstring& target, const wchar_t* suffix)
{
    // Static and atomic, so two callers in this process never get the same number, and the process
    // id keeps names apart across processes: for example out.bin.1234-7.rigsmith-part.
    static std::atomic<unsigned> counter{0};
    return target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + suffix;
}

bool NameIsTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

bool IsHeldByAnotherProgram(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Scanners and viewers hold a file for moments; a program that keeps it open
// makes the move fail. The system's error code when it does.
DWORD MoveWaitingForHolders(const std::wstring& from, const std::wstring& to, DWORD flags = 0)
{
    // Six waits between seven attempts, 2000 ms in all. Any error other than a holder's access,
    // sharing or lock error ends the loop at once, and so does the seventh failure.
    constexpr std::array<DWORD, 6> kWaitsMs = {50, 100, 200, 400, 600, 650};
    for (size_t attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
            return ERROR_SUCCESS;
        }
        const DWORD error = ::GetLastError();
        if (attempt == kWaitsMs.size() || !IsHeldByAnotherProgram(error)) {
            return error;
        }
        ::Sleep(kWaitsMs[attempt]);
    }
}

DWORD Move(const std::wstring& from, const std::wstring& to)
{
    // Unlike MoveWaitingForHolders, this tries once and never replaces an existing file, so it
    // fails when the destination name is taken.
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : ::GetLastError();
}

std::string SystemText(DWORD error)
{
    // A failed call that left ERROR_SUCCESS as its code still gets a reason in the message.
    return error != ERROR_SUCCESS ? SystemErrorText(error) : std::string("the system gave no reason");
}

// Replaces a set of files, keeping what is needed to undo each step.
class SetReplacement {
public:
    // steps_ has one empty, unplaced Step per file, so Failure can walk all of it whichever step
    // failed.
    explicit SetReplacement(std::span<const StagedFile> files) : files_(files), steps_(files.size()) {}

    Status Run()
    {
        // Every target is checked before anything moves, so a folder or a read-only target fails
        // the set with nothing to undo.
        for (size_t i = 0; i < files_.size(); ++i) {
            if (Status usable = CheckTarget(files_[i].target); !usable) {
                return usable;
            }
        }
        if (files_.size() == 1) {
            // One file needs nothing put back: it is replaced in one step, so
            // that it is never missing, not even for a moment.
            const DWORD error = MoveWaitingForHolders(files_[0].staged, files_[0].target, MOVEFILE_REPLACE_EXISTING);
            return error == ERROR_SUCCESS ? Status() : Failure(0, error);
        }
        // All targets are set aside before any staged file moves. When either loop fails, each
        // earlier file is therefore still in place or recorded in its Step's aside name.
        for (size_t i = 0; i < files_.size(); ++i) {
            if (const DWORD error = MoveTargetAside(i); error != ERROR_SUCCESS) {
                return Failure(i, error);
            }
        }
        for (size_t i = 0; i < files_.size(); ++i) {
            if (const DWORD error = Move(files_[i].staged, files_[i].target); error != ERROR_SUCCESS) {
                return Failure(i, error);
            }
            // Set only after the move succeeds, so Undo moves back just the files that really took
            // their target's name.
            steps_[i].placed = true;
        }
        // The aside copies are deleted only once every staged file is in place, because until then
        // each is what Undo would put back.
        for (const Step& step : steps_) {
            if (!step.aside.empty()) {
                ::DeleteFileW(step.aside.c_str());
            }
        }
        return {};
    }

private:
    struct Step {
        std::wstring aside; // where the earlier target went, when there was one
        bool placed = false;
    };

    // A missing target has no attributes and passes, since the staged file simply takes the name;
    // a read-only target is reported as access denied.
    static Status CheckTarget(const std::wstring& target)
    {
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return {};
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return Status::Failure(FailureKind::kSystem,
                                   "cannot write " + QuotedPath(target) + ": a folder of that name is in the way");
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return SystemFailure("write", target, ERROR_ACCESS_DENIED);
        }
        return {};
    }

    DWORD MoveTargetAside(size_t i)
    {
        const std::wstring& target = files_[i].target;
        // With no earlier file there is nothing to set aside and aside stays empty, so Undo will
        // only move the staged file back.
        if (!PathExists(target)) {
            return ERROR_SUCCESS;
        }
        // A new name is tried only while the last one was taken and the target is still there. If
        // the target vanished, that error is returned, and 16 taken names in a row give
        // ERROR_FILE_EXISTS.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::wstring aside = NameBeside(target, L".rigsmith-old");
            const DWORD error = MoveWaitingForHolders(target, aside);
            if (error == ERROR_SUCCESS) {
                steps_[i].aside = aside;
                return ERROR_SUCCESS;
            }
            if (!NameIsTaken(error) || !PathExists(target)) {
                return error;
            }
        }
        return ERROR_FILE_EXISTS;
    }

    // Undoes every step taken, newest first, and says what the user must know.
    Status Failure(size_t failed, DWORD error)
    {
        // The message names the failed file's target, then the system's reason, then a note from
        // each Undo that could not restore its file.
        std::string reason = "cannot write " + QuotedPath(files_[failed].target);
        if (files_.size() > 1) {
            reason += ", so none of the " + std::to_string(files_.size()) + " files was changed";
        }
        reason += ": " + SystemText(error);
        // Counts from steps_.size()-1 down to 0 without wrapping size_t. Later steps may still
        // hold an aside copy that has to be moved back.
        for (size_t i = steps_.size(); i-- > 0;) {
            reason += Undo(i);
        }
        return Status::Failure(FailureKind::kSystem, std::move(reason));
    }

    // Empty when file `i` is as it was; otherwise where its earlier content is.
    std::string Undo(size_t i)
    {
        const StagedFile& file = files_[i];
        Step& step = steps_[i];
        // The new file goes back to its staged name first, which frees the target for the aside
        // copy; when that move fails, placed stays true and the target keeps the new content.
        if (step.placed && Move(file.target, file.staged) == ERROR_SUCCESS) {
            step.placed = false;
        }
        if (step.aside.empty()) {
            return {};
        }
        // While the new content still holds the target, the aside copy is not moved, and the
        // message reports the name as taken and points the user to the aside copy.
        const DWORD error = step.placed ? ERROR_ALREADY_EXISTS : Move(step.aside, file.target);
        if (error == ERROR_SUCCESS) {
            return {};
        }
        return " (and " + QuotedPath(file.target) + " could not be put back: " + SystemText(error) +
               " Its earlier content is in " + QuotedPath(step.aside) + ")";
    }

    std::span<const StagedFile> files_;
    std::vector<Step> steps_;
};

} // namespace

Status CreateFolderTree(const std::wstring& folder)
{
    // Every prefix ending before a separator, from the top; the root and share
    // parts fail to be made, which is fine: the last check decides. The error
    // worth telling is that of the first folder that could not be made.
    DWORD firstError = ERROR_SUCCESS;
    std::wstring firstFailed;
    // Records only the first real failure; ERROR_ALREADY_EXISTS, or a path that turns out to be a
    // folder, is not one.
    const auto create = [&](const std::wstring& path) {
        if (!::CreateDirectoryW(path.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS && !IsExistingFolder(path) && firstError == ERROR_SUCCESS) {
                firstError = error;
                firstFailed = path;
            }
        }
    };
    // Starts at 1 and skips a separator that follows a separator. So \\server\share\a first tries
    // \\server and then \\server\share, and C:\out\x tries C: and C:\out, before the whole path.
    for (size_t i = 1; i < folder.size(); ++i) {
        if (IsSeparator(folder[i]) && !IsSeparator(folder[i - 1])) {
            create(folder.substr(0, i));
        }
    }
    create(folder);
    if (IsExistingFolder(folder)) {
        return {};
    }
    if (firstError == ERROR_SUCCESS) {
        // Something that is not a folder stands in the way.
        firstError = ERROR_ALREADY_EXISTS;
        firstFailed = folder;
    }
    return SystemFailure("create the folder", firstFailed, firstError);
}

NewFile::NewFile(UniqueHandle file, std::wstring path, std::wstring target)
    : file_(std::move(file)), path_(std::move(path)), target_(std::move(target))
{
}

// path_ is exchanged for empty so that the moved-from object's Discard deletes nothing; written_
// moves with the handle it counts for.
NewFile::NewFile(NewFile&& other) noexcept
    : file_(std::move(other.file_)), path_(std::exchange(other.path_, {})), target_(std::move(other.target_)),
      written_(other.written_)
{
}

NewFile& NewFile::operator=(NewFile&& other) noexcept
{
    if (this != &other) {
        // The file this object held is closed and deleted before it takes over the other's.
        Discard();
        file_ = std::move(other.file_);
        path_ = std::exchange(other.path_, {});
        target_ = std::move(other.target_);
        written_ = other.written_;
    }
    return *this;
}

NewFile::~NewFile() { Discard(); }

void NewFile::Discard() noexcept
{
    // The handle is closed first because the file was opened with no sharing, and DeleteFileW
    // cannot delete it while it stays open.
    file_.Reset();
    if (!path_.empty()) {
        ::DeleteFileW(path_.c_str()); // fails harmlessly once the file was moved to its target
        path_.clear();
    }
}

Result<NewFile> NewFile::Create(const std::wstring& path, const std::wstring& target)
{
    // CREATE_NEW fails instead of opening a file that already exists, and share mode 0 keeps other
    // programs out while the file is written.
    UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return SystemFailure("write", target, ::GetLastError());
    }
    return NewFile(std::move(file), path, target);
}

Result<NewFile> NewFile::CreateBeside(const std::wstring& target)
{
    // Starts as a taken-name error so that the loop runs. It goes on only while each failure is a
    // taken name, for at most 16 names, and the last error is reported under the target's path.
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 16 && NameIsTaken(error); ++attempt) {
        const std::wstring path = NameBeside(target, L".rigsmith-part");
        UniqueHandle file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            return NewFile(std::move(file), path, target);
        }
        error = ::GetLastError();
    }
    return SystemFailure("write", target, error);
}

Status NewFile::Write(std::span<const std::uint8_t> bytes)
{
    // 64 MiB pieces keep each count within a DWORD; 150 MiB goes as 64, 64 and 22 MiB.
    constexpr size_t kMaxPiece = size_t{64} << 20;
    // Read once, so the whole call uses one writer even if ScopedFilePieceWriter swaps it
    // meanwhile.
    const FilePieceWriter writer = g_pieceWriter.load();
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min(kMaxPiece, bytes.size()));
        DWORD written = 0;
        if (!writer(file_.Get(), bytes.data(), wanted, &written)) {
            return SystemFailure("write", target_, ::GetLastError());
        }
        if (written != wanted) {
            return Status::Failure(FailureKind::kSystem,
                                   "cannot write " + QuotedPath(target_) + ": the system took " +
                                       std::to_string(written) + " of " + std::to_string(wanted) +
                                       " bytes (is the disk full?)");
        }
        // Close compares this running count with the file's size.
        written_ += written;
        bytes = bytes.subspan(written);
    }
    return {};
}

Status NewFile::Close()
{
    // Flushed before the size is read and the handle closed, so a failure to write cached data is
    // reported here, naming the target.
    if (!::FlushFileBuffers(file_.Get())) {
        return SystemFailure("write", target_, ::GetLastError());
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file_.Get(), &size)) {
        return SystemFailure("write", target_, ::GetLastError());
    }
    if (static_cast<std::uint64_t>(size.QuadPart) != written_) {
        return Status::Failure(FailureKind::kSystem, "cannot write " + QuotedPath(target_) + ": it holds " +
                                                         std::to_string(size.QuadPart) + " bytes after " +
                                                         std::to_string(written_) + " were written");
    }
    // Release hands the handle over so that file_ will not close it again. On the early returns
    // above, file_ still owns it and Discard closes it.
    if (!::CloseHandle(file_.Release())) {
        return SystemFailure("write", target_, ::GetLastError());
    }
    return {};
}

Status ReplaceFilesTogether(std::span<const StagedFile> files) { return SetReplacement(files).Run(); }

Status PrepareToReplace(const std::wstring& path)
{
    // An empty path, or one ending in a separator, names no file and is reported as an invalid
    // name.
    if (path.empty() || IsSeparator(path.back())) {
        return SystemFailure("write", path, ERROR_INVALID_NAME);
    }
    if (IsExistingFolder(path)) {
        return Status::Failure(FailureKind::kSystem,
                               "cannot write " + QuotedPath(path) + ": a folder of that name is in the way");
    }
    // With separator > 0, a path such as \name makes no folder, and a bare name needs none.
    if (const size_t separator = path.find_last_of(L"\\/"); separator != std::wstring::npos && separator > 0) {
        return CreateFolderTree(path.substr(0, separator));
    }
    return {};
}

std::wstring TemporaryNameFor(const std::wstring& target) { return NameBeside(target, L".rigsmith-part"); }

Status MoveIntoPlace(const std::wstring& temporary, const std::wstring& target)
{
    // One StagedFile goes through the set replacement, which takes its single-file path and
    // replaces the target in one move.
    const StagedFile file{temporary, target};
    return ReplaceFilesTogether(std::span<const StagedFile>(&file, 1));
}

Status WriteFilesReplacing(std::span<const FileContent> files)
{
    // Every file is written and closed before any target is touched. On an early return, the
    // NewFile objects made so far delete their files as the vector goes.
    std::vector<NewFile> written;
    written.reserve(files.size());
    for (const FileContent& file : files) {
        const std::wstring& path = file.path;
        if (Status prepared = PrepareToReplace(path); !prepared) {
            return prepared;
        }
        Result<NewFile> created = NewFile::CreateBeside(path);
        if (!created) {
            return created.Status();
        }
        if (Status status = created->Write(file.bytes); !status) {
            return status;
        }
        if (Status status = created->Close(); !status) {
            return status;
        }
        written.push_back(std::move(*created));
    }
    std::vector<StagedFile> staged;
    staged.reserve(written.size());
    for (const NewFile& file : written) {
        staged.push_back({file.Path(), file.Target()});
    }
    // On failure, the files that Undo moved back under their own names are deleted by the NewFile
    // destructors when `written` goes.
    return ReplaceFilesTogether(staged);
}

Status WriteFileReplacing(const std::wstring& path, std::span<const std::uint8_t> bytes)
{
    const FileContent file{path, bytes};
    return WriteFilesReplacing(std::span<const FileContent>(&file, 1));
}

// exchange installs the new writer and keeps the earlier one, which the destructor stores back, so
// nested scopes unwind in order.
ScopedFilePieceWriter::ScopedFilePieceWriter(FilePieceWriter writer) : previous_(g_pieceWriter.exchange(writer)) {}

ScopedFilePieceWriter::~ScopedFilePieceWriter() { g_pieceWriter.store(previous_); }
