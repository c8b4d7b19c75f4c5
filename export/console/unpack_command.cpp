// rigsmith unpack: the entries of a signed file, written into a folder.
//
// Entries are written as they are decompressed, each into a file of its own in
// a staging folder inside the target folder; only when the whole archive has
// been read and found good (its checksum, its end, every name) are they moved
// to their names. A file that turns out bad part-way, or that would exceed its
// decompression allowance, therefore leaves the target folder as it was:
// nothing of it is written and nothing already there is replaced.
#include <windows.h>

#include <cryptopp/rsa.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/text_encoding.h"
#include "common/unique_handle.h"
#include "console/command_support.h"
#include "console/commands.h"
#include "console/console_output.h"
#include "format/archive_entry_path.h"
#include "format/archive_reader.h"
#include "format/signed_container_reader.h"
#include "format/signing_key.h"
#include "outputs/file_replacement.h"

namespace {

bool SignatureVerifies(const SignedContainerView& container)
{
    CryptoPP::RSAFunction publicKey;
    return LoadVerificationKey(publicKey) && VerifyContainerSignature(publicKey, container);
}

std::wstring UpperCase(std::wstring text)
{
    if (!text.empty()) {
        ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return text;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class StagedUnpack final : public ArchiveEntryReceiver {
public:
    explicit StagedUnpack(std::wstring folder) : folder_(std::move(folder)) {}

    ~StagedUnpack() override
    {
        file_.Reset();
        for (const auto& [staged, target] : entries_) {
            ::DeleteFileW(staged.c_str());
        }
        if (!staging_.empty()) {
            ::RemoveDirectoryW(staging_.c_str());
        }
        if (createdFolder_) {
            ::RemoveDirectoryW(folder_.c_str()); // only when nothing ended up in it
        }
    }

    StagedUnpack(const StagedUnpack&) = delete;
    StagedUnpack& operator=(const StagedUnpack&) = delete;

    // Makes the target folder (when missing) and the staging folder inside it.
    bool Prepare()
    {
        createdFolder_ = !IsFolder(folder_);
        if (!CreateFolderTree(folder_)) {
            createdFolder_ = false;
            return Refuse(L"cannot create the folder " + folder_);
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            stagingName_ = L".rigsmith-unpack-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                           std::to_wstring(attempt);
            const std::wstring staging = folder_ + L"\\" + stagingName_;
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
        const std::optional<std::wstring> relative = EntryPathBelowFolder(name);
        if (!relative) {
            return Refuse(L"refusing to unpack: the entry \"" + Utf8ToWide(name) + L"\" would not stay inside " +
                              folder_,
                          error);
        }
        const std::wstring target = folder_ + L"\\" + *relative;
        if (!ClaimPath(UpperCase(*relative))) {
            return Refuse(L"refusing to unpack: two entries would both be written to " + target, error);
        }
        if (IsFolder(target)) {
            return Refuse(L"refusing to unpack: a folder is in the way of " + target, error);
        }
        const std::wstring staged = staging_ + L"\\" + std::to_wstring(entries_.size());
        file_.Reset(::CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
        if (!file_) {
            return Refuse(L"cannot write " + staged, error);
        }
        entries_.emplace_back(staged, target);
        return true;
    }

    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string& error) override
    {
        while (!bytes.empty()) {
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            DWORD written = 0;
            if (!::WriteFile(file_.Get(), bytes.data(), piece, &written, nullptr) || written == 0) {
                return Refuse(L"cannot write " + entries_.back().first + L" (is the disk full?)", error);
            }
            bytes = bytes.subspan(written);
        }
        return true;
    }

    bool EndEntry(std::string& error) override
    {
        const bool flushed = ::FlushFileBuffers(file_.Get()) != 0;
        file_.Reset();
        return flushed || Refuse(L"cannot write " + entries_.back().first, error);
    }

    // Moves every staged entry to its name, in archive order.
    bool Commit()
    {
        for (auto& [staged, target] : entries_) {
            const std::wstring parent = target.substr(0, target.find_last_of(L'\\'));
            if (!CreateFolderTree(parent) ||
                !::MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                return Refuse(L"cannot write " + target);
            }
            staged.clear();
        }
        createdFolder_ = false;
        return true;
    }

    [[nodiscard]] std::size_t Count() const { return entries_.size(); }
    [[nodiscard]] const std::wstring& Refusal() const { return refusal_; }

private:
    // Names that differ only in letter case, or a file where another entry needs
    // a folder, would overwrite each other here.
    bool ClaimPath(const std::wstring& upper)
    {
        if (files_.contains(upper) || folders_.contains(upper)) {
            return false;
        }
        for (size_t end = upper.find(L'\\'); end != std::wstring::npos; end = upper.find(L'\\', end + 1)) {
            const std::wstring folder = upper.substr(0, end);
            if (files_.contains(folder) || folder == UpperCase(stagingName_)) {
                return false;
            }
            folders_.insert(folder);
        }
        if (upper == UpperCase(stagingName_)) {
            return false;
        }
        files_.insert(upper);
        return true;
    }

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

    const std::wstring folder_;
    bool createdFolder_ = false;
    std::wstring stagingName_;
    std::wstring staging_;
    UniqueHandle file_;
    std::vector<std::pair<std::wstring, std::wstring>> entries_; // staged file, target
    std::set<std::wstring> files_;
    std::set<std::wstring> folders_;
    std::wstring refusal_;
};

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
    StagedUnpack unpack(folder);
    if (!unpack.Prepare()) {
        ReportError(unpack.Refusal());
        return kExitFailure;
    }
    DecompressionAllowance allowance = DecompressionAllowance::ForInput(bytes.size());
    if (!ReadFileSetArchive(container->data, unpack, allowance, error)) {
        ReportError(!unpack.Refusal().empty()
                        ? unpack.Refusal()
                        : path + L" has a malformed archive: " + Utf8ToWide(error) + L"; nothing unpacked");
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
