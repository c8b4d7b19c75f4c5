/*
 * Finds the machine documents, which are files ending in ".mcfg" in any letter case, in the
 * editor's machine directory and in a ";"-separated list of further folders. MachineFolders turns
 * both texts into one cleaned folder list. ListMachineDocuments then lists each folder in that
 * order, so the machine directory's documents come first.
 */
#include "machine_listing.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "split_text.h"
#include "common/text_encoding.h"

namespace {

// The deleter lets a unique_ptr close the search handle on every way out of MachineNamesIn.
struct FindHandleCloser {
    void operator()(HANDLE handle) const { ::FindClose(handle); }
};

bool HasMachineExtension(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    // dot != 0 refuses a file named only ".mcfg". The ordinal comparison ignores case, so "A.MCFG"
    // counts.
    return dot != std::wstring::npos && dot != 0 &&
           ::CompareStringOrdinal(name.c_str() + dot, -1, L".mcfg", -1, TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> MachineNamesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE found = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE) {
        return names;
    }
    const std::unique_ptr<void, FindHandleCloser> closer(found);
    do {
        // Directories are skipped even when their name ends in ".mcfg".
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && HasMachineExtension(entry.cFileName)) {
            names.emplace_back(entry.cFileName);
        }
    } while (::FindNextFileW(found, &entry));
    // The sort compares wchar_t codes, so "Z.mcfg" comes before "b.mcfg".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::wstring> MachineFolders(const std::string& machineDirectoryUtf8,
                                         const std::string& preconfiguredFoldersUtf8)
{
    std::vector<std::wstring> folders;
    std::vector<std::string_view> entries{machineDirectoryUtf8};
    for (std::string_view entry : SplitText(preconfiguredFoldersUtf8, ';')) {
        entries.push_back(entry);
    }
    for (std::string_view entry : entries) {
        std::wstring folder = Utf8ToWide(entry);
        // Trailing separators are removed, so "C:\m\" and "C:\m" give the same paths and the
        // duplicate check below catches them. An entry that is empty or made only of separators is
        // dropped.
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
            folder.pop_back();
        }
        if (!folder.empty()) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

std::vector<std::wstring> ListMachineDocuments(const std::vector<std::wstring>& folders)
{
    std::vector<std::wstring> documents;
    for (const std::wstring& folder : folders) {
        for (const std::wstring& name : MachineNamesIn(folder)) {
            std::wstring path = folder + L"\\" + name;
            // The first occurrence of a path is kept, so a folder listed twice does not repeat its
            // documents.
            if (std::find(documents.begin(), documents.end(), path) == documents.end()) {
                documents.push_back(std::move(path));
            }
        }
    }
    return documents;
}
