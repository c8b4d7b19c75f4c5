/*
 * Derives the names an export uses from paths in which both '\' and '/' act as separators.
 * DeriveMachineDocumentNames builds on FileNameOfPath and FolderOfPath; for "C:\m\Mill.5axis.mcfg"
 * it gives the machine name "Mill.5axis" and the machine folder "C:\m\Mill.5axis\".
 */
#include "machine/machine_paths.h"

namespace {

constexpr std::wstring_view kSeparators = L"\\/";

} // namespace

std::wstring FileNameOfPath(std::wstring_view path)
{
    const size_t separator = path.find_last_of(kSeparators);
    return std::wstring(separator == std::wstring_view::npos ? path : path.substr(separator + 1));
}

std::wstring FolderOfPath(std::wstring_view path)
{
    const size_t separator = path.find_last_of(kSeparators);
    return std::wstring(separator == std::wstring_view::npos ? path : path.substr(0, separator));
}

MachineDocumentNames DeriveMachineDocumentNames(std::wstring_view documentPath)
{
    MachineDocumentNames names;
    names.fileName = FileNameOfPath(documentPath);
    const size_t dot = names.fileName.rfind(L'.');
    // A file name with no dot is the machine name as a whole, while ".mcfg" alone gives an empty
    // machine name.
    names.machineName = dot == std::wstring::npos ? names.fileName : names.fileName.substr(0, dot);
    names.containingFolder = FolderOfPath(documentPath);
    names.machineFolder = names.containingFolder + L'\\' + names.machineName + L'\\';
    return names;
}

std::wstring BundleOutputPath(std::wstring_view chosenPath, std::wstring_view machineName)
{
    const size_t dot = chosenPath.rfind(L'.');
    // The comparison is case-sensitive, so a chosen path whose extension differs only in case is
    // replaced by a file named after the machine.
    if (dot != std::wstring_view::npos && chosenPath.substr(dot) == kBundleExtension) {
        return std::wstring(chosenPath);
    }
    return FolderOfPath(chosenPath) + L'\\' + std::wstring(machineName) + std::wstring(kBundleExtension);
}
