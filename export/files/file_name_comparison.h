#pragma once

#include <string_view>

// File names compared as Windows compares them: ordinally, ignoring case by
// the system's upper-case table, one UTF-16 code unit at a time. "PARTS\A.STL"
// and "parts\a.stl" name one file. Paths are compared as given: separators
// and "." parts are the caller's to make alike.

// Negative, zero or positive as `a` sorts before, with or after `b`.
int CompareFileNames(std::wstring_view a, std::wstring_view b);

// An ordering for maps and sets of file names under Windows' identity.
struct FileNameLess {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const { return CompareFileNames(a, b) < 0; }
};
