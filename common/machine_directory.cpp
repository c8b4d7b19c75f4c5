/*
 * Finds the current user's folder of machine files: the newest release's MachineCfg folder under
 * APPDATA that holds a machine file, otherwise a fallback folder under APPDATA, made when it is
 * absent. Folders are listed through DirectorySearch, a FindFirstFileExW search whose handle
 * ScopedHandle closes. An entry counts only when its extension matches case-insensitively in ASCII
 * and the path is an existing regular file. The UTF-8 forms convert at the edges.
 */
#include "common/machine_directory.h"

#include <windows.h>

#include <cstdint>

#include "common/app_data.h"
#include "common/quilra_releases.h"
#include "common/scoped_handle.h"
#include "common/text_encoding.h"

namespace {

std::wstring WithFinalSeparator(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    return folder;
}

struct FindSearchTraits {
    static HANDLE InvalidValue() noexcept { return INVALID_HANDLE_VALUE; }
    static void Free(HANDLE search) noexcept { ::FindClose(search); }
};

// The entries directly inside a folder, one at a time.
class DirectorySearch {
public:
    // The search opens with its first entry already in data_, so callers read Current before they
    // call Next.
    explicit DirectorySearch(const std::wstring& folder)
        : search_(::FindFirstFileExW((WithFinalSeparator(folder) + L'*').c_str(), FindExInfoBasic, &data_,
                                     FindExSearchNameMatch, nullptr, 0))
    {
    }

    [[nodiscard]] bool IsOpen() const { return search_.IsValid(); }
    [[nodiscard]] const WIN32_FIND_DATAW& Current() const { return data_; }
    bool Next() { return ::FindNextFileW(search_.Get(), &data_) != FALSE; }

private:
    WIN32_FIND_DATAW data_{};  // before the search, which fills it when it starts
    ScopedHandle<HANDLE, FindSearchTraits> search_;
};

// The extension as the standard path library sees it: from the last "." of the
// name, where a name whose only "." is its first character has none.
bool HasMachineFileExtension(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    // For "x.tar.Gz" the extension is ".gz" after lowering; a name such as ".cfg" has none.
    if (dot == std::wstring::npos || dot == 0 || name == L"..") {
        return false;
    }
    std::wstring extension = name.substr(dot);
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return extension == kMachineFileExtension;
}

std::wstring FallbackMachineDirectoryIn(const std::wstring& appData)
{
    return appData.empty() ? std::wstring() : appData + L"\\Torla Pelora\\Rigsmith\\";
}

} // namespace

bool FolderHasMachineFile(const std::wstring& folder)
{
    if (folder.empty()) {
        return false;
    }
    DirectorySearch search(folder);
    if (!search.IsOpen()) {
        return false;
    }
    // The first entry comes from the constructor, so it is checked before Next is called.
    do {
        const std::wstring name = search.Current().cFileName;
        // Checking the full path rejects folders whose names end in the extension.
        if (HasMachineFileExtension(name) && IsExistingRegularFile(WithFinalSeparator(folder) + name)) {
            return true;
        }
    } while (search.Next());
    return false;
}

bool FolderHasMachineFile(const std::string& folderUtf8)
{
    return FolderHasMachineFile(Utf8ToWide(folderUtf8));
}

std::wstring FallbackMachineDirectory()
{
    return FallbackMachineDirectoryIn(ReadAppDataFolder());
}

std::wstring DefaultMachineDirectory()
{
    const std::wstring appData = ReadAppDataFolder();
    if (appData.empty()) {
        return {};
    }
    // Releases are tried newest first, so the first folder holding a machine file wins; an
    // existing folder without one is passed over.
    for (std::int32_t release = kNewestMachineFolderRelease; release >= kFirstQuilraRelease; --release) {
        const std::wstring candidate =
            appData + L"\\Torla " + std::to_wstring(release) + L"\\TorlaQuilra\\MachineCfg\\";
        if (IsExistingFolder(candidate) && FolderHasMachineFile(candidate)) {
            return candidate;
        }
    }
    const std::wstring fallback = FallbackMachineDirectoryIn(appData);
    if (!IsExistingFolder(fallback)) {
        // Only this one folder: without "Torla Pelora" the simulator is not installed for this user.
        ::CreateDirectoryW(fallback.c_str(), nullptr);
    }
    // Returned whether or not the folder could be made.
    return fallback;
}

std::string DefaultMachineDirectoryUtf8()
{
    return WideToUtf8(DefaultMachineDirectory());
}
