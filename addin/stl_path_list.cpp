/*
 * Builds the answer text: entries joined by ";", a generated file as its path, "@" and its colour
 * text, an existing file as its bare path.
 */
#include "addin/stl_path_list.h"

void StlPathList::Add(const std::wstring& entry)
{
    if (entries_ > 0) {
        text_ += L';';
    }
    text_ += entry;
    ++entries_;
}

void StlPathList::AddGenerated(const std::wstring& path, const std::wstring& colourText)
{
    Add(path + L"@" + colourText);
}

void StlPathList::AddExisting(const std::wstring& path)
{
    Add(path);
}

std::wstring SelectionFileName(const std::wstring& typedName)
{
    // Only the text after the last dot is replaced: "part.v2" becomes "part.stl", and "part"
    // becomes "part.stl".
    const size_t dot = typedName.rfind(L'.');
    return (dot == std::wstring::npos ? typedName : typedName.substr(0, dot)) + L".stl";
}
