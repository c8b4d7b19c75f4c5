// rigsmith unpack: the entries of a signed file, written into a folder, all
// of them or none.
//
// The archive is read twice. The first reading checks all that can be known
// before anything is written: the archive's form, checksum and end, the number
// of entries, and every name (inside the folder, no two entries on one file, no
// folder in the way). A file that fails there leaves no trace, not even a
// folder. The second reading writes each entry into a file of its own in a
// staging folder inside the target folder, checking every write; only when all
// are written are they moved to their names, as one set: when one cannot be
// (another program holds the file it replaces, say), the others are put back,
// so the target folder is as it was. The second inflation costs as much as the
// first and is bounded the same way; it spares making thousands of files for
// an archive that turns out bad at its end.
#include <windows.h>

#include <cryptopp/rsa.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/file_name_case.h"
#include "common/text_encoding.h"
#include "console/command_support.h"
#include "console/commands.h"
#include "console/console_output.h"
#include "format/archive_entry_path.h"
#include "format/archive_reader.h"
#include "format/signed_container_reader.h"
#include "format/signing_key.h"
#include "outputs/file_replacement.h"

namespace {

// The staging folder's name begins so; no entry may begin so.
constexpr wchar_t kStagingPrefix[] = L".rigsmith-unpack-";

bool SignatureVerifies(const SignedContainerView& container)
{
    CryptoPP::RSAFunction publicKey;
    return LoadVerificationKey(publicKey) && VerifyContainerSignature(publicKey, container);
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A receiver that keeps the first reason it refused an entry for, as the user reads it.
class RefusingReceiver : public ArchiveEntryReceiver {
public:
    [[nodiscard]] const std::wstring& Refusal() const { return refusal_; }

protected:
    bool Refuse(std::wstring reason)
    {
        if (refusal_.empty()) {
            refusal_ = std::move(reason);
        }
        return false;
    }

    bool Refuse(std::wstring reason, std::string& error)
    {
        error = WideToUtf8(reason);
        return Refuse(std::move(reason));
    }

    bool Refuse(const Status& status, std::string& error) { return Refuse(status.WideReason(), error); }

private:
    std::wstring refusal_;
};

// Where each entry goes, checked before anything is written.
class UnpackPlan final : public RefusingReceiver {
public:
    explicit UnpackPlan(std::wstring folder) : folder_(std::move(folder)) {}

    bool BeginEntry(const std::string& name, std::uint64_t, std::string& error) override
    {
        const std::optional<std::wstring> relative = EntryPathBelowFolder(name);
        if (!relative) {
            return Refuse(L"refusing to unpack: the entry \"" + Utf8ToWide(name) + L"\" would not stay inside " +
                              folder_,
                          error);
        }
        const std::wstring target = folder_ + L"\\" + *relative;
        const std::wstring key = FileNameCaseKey(*relative);
        if (key.starts_with(FileNameCaseKey(kStagingPrefix))) {
            return Refuse(L"refusing to unpack: the entry \"" + Utf8ToWide(name) + L"\" has a name that unpack keeps "
                              L"for its staging folder",
                          error);
        }
        if (!ClaimPath(key)) {
            return Refuse(L"refusing to unpack: two entries would both be written to " + target, error);
        }
        if (IsFolder(target)) {
            return Refuse(L"refusing to unpack: a folder is in the way of " + target, error);
        }
        relatives_.push_back(*relative);
        return true;
    }

    bool EntryBytes(std::span<const std::uint8_t>, std::string&) override { return true; }
    bool EndEntry(std::string&) override { return true; }

    [[nodiscard]] const std::wstring& Folder() const { return folder_; }
    // Each entry's path below the folder, in archive order.
    [[nodiscard]] const std::vector<std::wstring>& Relatives() const { return relatives_; }

private:
    // Names that differ only in letter case, or a file where another entry needs
    // a folder, would overwrite each other here.
    bool ClaimPath(const std::wstring& key)
    {
        if (files_.contains(key) || folders_.contains(key)) {
            return false;
        }
        for (size_t end = key.find(L'\\'); end != std::wstring::npos; end = key.find(L'\\', end + 1)) {
            const std::wstring folder = key.substr(0, end);
            if (files_.contains(folder)) {
                return false;
            }
            folders_.insert(folder);
        }
        files_.insert(key);
        return true;
    }

    const std::wstring folder_;
    std::vector<std::wstring> relatives_;
    std::set<std::wstring> files_;   // keys (FileNameCaseKey) of the entries' paths
    std::set<std::wstring> folders_; // keys of the folders above them
};

// The planned entries written into a staging folder, then moved into place together.
class StagedUnpack final : public RefusingReceiver {
public:
    explicit StagedUnpack(const UnpackPlan& plan) : plan_(plan), folder_(plan.Folder()) {}

    ~StagedUnpack() override
    {
        file_.reset();
        staged_.clear(); // deletes what was not moved into place
        if (!staging_.empty()) {
            ::RemoveDirectoryW(staging_.c_str());
        }
        RemoveMadeFolders();
        if (madeFolder_) {
            ::RemoveDirectoryW(folder_.c_str()); // only when nothing ended up in it
        }
    }

    StagedUnpack(const StagedUnpack&) = delete;
    StagedUnpack& operator=(const StagedUnpack&) = delete;

    // Makes the target folder (when missing) and the staging folder inside it.
    bool Prepare()
    {
        madeFolder_ = !IsFolder(folder_);
        if (Status made = CreateFolderTree(folder_); !made) {
            madeFolder_ = false;
            return Refuse(made.WideReason());
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring staging = folder_ + L"\\" + kStagingPrefix +
                                         std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
            if (::CreateDirectoryW(staging.c_str(), nullptr)) {
                staging_ = staging;
                ::SetFileAttributesW(staging_.c_str(), FILE_ATTRIBUTE_HIDDEN);
                return true;
            }
            if (::GetLastError() != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
        return Refuse(L"cannot create a staging folder in " + folder_);
    }

    bool BeginEntry(const std::string& name, std::uint64_t, std::string& error) override
    {
        const size_t index = staged_.size();
        if (index >= plan_.Relatives().size()) {
            return Refuse(L"the entry \"" + Utf8ToWide(name) + L"\" was not there when the file was first read",
                          error);
        }
        Result<NewFile> file =
            NewFile::Create(staging_ + L"\\" + std::to_wstring(index), TargetOf(index));
        if (!file) {
            return Refuse(file.Status(), error);
        }
        file_ = std::move(*file);
        return true;
    }

    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string& error) override
    {
        const Status written = file_->Write(bytes);
        return written || Refuse(written, error);
    }

    bool EndEntry(std::string& error) override
    {
        if (Status closed = file_->Close(); !closed) {
            return Refuse(closed, error);
        }
        staged_.push_back(std::move(*file_));
        file_.reset();
        return true;
    }

    // Moves every staged entry to its name, all of them or none.
    bool Commit()
    {
        if (staged_.size() != plan_.Relatives().size()) {
            return Refuse(L"the file held fewer entries than when it was first read");
        }
        if (!MakeEntryFolders()) {
            return false;
        }
        std::vector<StagedFile> moves;
        moves.reserve(staged_.size());
        for (const NewFile& file : staged_) {
            moves.push_back({file.Path(), file.Target()});
        }
        if (Status replaced = ReplaceFilesTogether(moves); !replaced) {
            return Refuse(replaced.WideReason());
        }
        madeFolders_.clear();
        madeFolder_ = false;
        return true;
    }

    [[nodiscard]] std::size_t Count() const { return staged_.size(); }

private:
    [[nodiscard]] std::wstring TargetOf(size_t index) const { return folder_ + L"\\" + plan_.Relatives()[index]; }

    // The folders below the target folder that the entries' names need, each
    // made once, above ones first; what is made is noted, to be removed when
    // the entries cannot be moved in.
    bool MakeEntryFolders()
    {
        std::set<std::wstring> seen;
        for (const std::wstring& relative : plan_.Relatives()) {
            for (size_t end = relative.find(L'\\'); end != std::wstring::npos; end = relative.find(L'\\', end + 1)) {
                const std::wstring folder = folder_ + L"\\" + relative.substr(0, end);
                if (!seen.insert(FileNameCaseKey(relative.substr(0, end))).second || IsFolder(folder)) {
                    continue;
                }
                if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
                    return Refuse(SystemFailure("create the folder", folder, ::GetLastError()).WideReason() +
                                  L"; nothing unpacked");
                }
                madeFolders_.push_back(folder);
            }
        }
        return true;
    }

    void RemoveMadeFolders()
    {
        for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) {
            ::RemoveDirectoryW(folder->c_str());
        }
        madeFolders_.clear();
    }

    const UnpackPlan& plan_;
    const std::wstring folder_;
    bool madeFolder_ = false;
    std::wstring staging_;
    std::optional<NewFile> file_;
    std::vector<NewFile> staged_; // written and closed, in archive order
    std::vector<std::wstring> madeFolders_;
};

// Reads the archive through `receiver`; on failure, what the user is told.
std::optional<std::wstring> ReadThrough(std::span<const std::uint8_t> archive, std::uint64_t fileLength,
                                        RefusingReceiver& receiver, const std::wstring& path)
{
    DecompressionAllowance allowance = DecompressionAllowance::ForInput(fileLength);
    FileSetArchiveStream stream(receiver, allowance);
    if (stream.Put(archive) && stream.Finish()) {
        return std::nullopt;
    }
    if (!receiver.Refusal().empty()) {
        return receiver.Refusal();
    }
    return path + (stream.Refused() ? L" was refused: " : L" has a malformed archive: ") +
           Utf8ToWide(stream.Error()) + L"; nothing unpacked";
}

} // namespace

int RunUnpack(const CommandLine& line)
{
    if (!CheckCommandLine(line, 2, {}, {L"unverified"})) {
        return kExitUsage;
    }
    const std::wstring path = FullPath(line.arguments[0]);
    const std::wstring folder = FullPath(line.arguments[1]);
    Bytes bytes;
    if (!ReadInputFile(path, bytes)) {
        return kExitFailure;
    }
    std::string error;
    const std::optional<SignedContainerView> container = ParseSignedContainer(bytes, error);
    if (!container) {
        ReportError(path + L" is not a signed file: " + Utf8ToWide(error));
        return kExitFailure;
    }
    if (!line.HasFlag(L"unverified") && !SignatureVerifies(*container)) {
        ReportError(path + L": the signature does not verify with this build's key; nothing unpacked "
                           L"(--unverified unpacks it anyway)");
        return kExitFailure;
    }
    UnpackPlan plan(folder);
    if (const std::optional<std::wstring> failure = ReadThrough(container->data, bytes.size(), plan, path)) {
        ReportError(*failure);
        return kExitFailure;
    }
    StagedUnpack unpack(plan);
    if (!unpack.Prepare()) {
        ReportError(unpack.Refusal());
        return kExitFailure;
    }
    if (const std::optional<std::wstring> failure = ReadThrough(container->data, bytes.size(), unpack, path)) {
        ReportError(*failure);
        return kExitFailure;
    }
    if (!unpack.Commit()) {
        ReportError(unpack.Refusal());
        return kExitFailure;
    }
    WriteToStandardOutput(std::to_wstring(unpack.Count()) + (unpack.Count() == 1 ? L" entry" : L" entries") +
                          L" unpacked into " + folder + L"\n");
    return kExitSuccess;
}
