#pragma once

#include <string>
#include <string_view>

// File names as Windows tells them apart: ordinally, ignoring case, the way
// CompareStringOrdinal with ignoreCase and the file systems compare them. Each
// character is taken in upper case by its simple (one to one) Unicode mapping,
// where that upper case's lower case is the character again, and the results
// are compared as numbers, with no linguistic rules: "ß" stays "ß" (never
// "SS"); "ı", "ſ", the micro sign and final sigma keep their own case; and
// characters beyond the Basic Multilingual Plane compare as they are. Written
// once for every system (a table from Unicode's data, made by
// scripts/lib/file_name_case_table.py), so that the export, the installation
// and the console tool agree whichever system they are built for.

// `name` with every character in that upper case: the key under which names
// that Windows holds to be one file are one entry.
std::wstring FileNameCaseKey(std::wstring_view name);

// True when Windows holds `a` and `b` to name the same file in one folder.
bool SameFileName(std::wstring_view a, std::wstring_view b);

// Negative, zero or positive as `a` sorts before, with or after `b` under
// that comparison.
int CompareFileNames(std::wstring_view a, std::wstring_view b);

// An ordering for maps and sets of file names under Windows' identity.
struct FileNameLess {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const { return CompareFileNames(a, b) < 0; }
};
