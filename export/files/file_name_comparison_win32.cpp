#include "files/file_name_comparison.h"

#include <windows.h>

#include <algorithm>
#include <climits>

int CompareFileNames(std::wstring_view a, std::wstring_view b)
{
    // Longer names than an int can count are no file names; cut them so the call stays defined.
    const auto length = [](std::wstring_view text) {
        return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    };
    switch (::CompareStringOrdinal(a.data(), length(a), b.data(), length(b), TRUE)) {
    case CSTR_LESS_THAN:
        return -1;
    case CSTR_GREATER_THAN:
        return 1;
    default:
        return 0;
    }
}
