// Any archive entry name: a path that the check lets through stays below the
// folder, part by part, whatever the bytes.
#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <string>
#include <string_view>

#include "format/archive_entry_path.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

// Checks one backslash-separated part of an accepted path against the Windows naming rules: not
// empty, not "." or "..", no control or reserved characters, and no reserved device name as its
// stem.
void CheckPart(std::wstring_view part)
{
    FUZZ_EXPECT(!part.empty());
    FUZZ_EXPECT(part != L"." && part != L"..");
    // Windows trims a final dot or blank, which would turn "..." or ". " into "..".
    FUZZ_EXPECT(part.back() != L'.' && part.back() != L' ');
    for (const wchar_t c : part) {
        FUZZ_EXPECT(c >= 32 && std::wstring_view(L"<>:\"|?*/").find(c) == std::wstring_view::npos);
    }
    // The device check looks only at the text before the first dot, upper-cased with trailing
    // blanks dropped, so "con .txt" and "Nul" both count as devices.
    std::wstring stem(part.substr(0, part.find(L'.')));
    std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
    while (!stem.empty() && stem.back() == L' ') {
        stem.pop_back();
    }
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        FUZZ_EXPECT(stem != device);
    }
    // COM and LPT followed by one digit, or by a superscript one, two or three, are device names
    // too, e.g. "lpt1" or "COM²"; "COM10" is not, since its stem has five characters.
    FUZZ_EXPECT(!(stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
                  ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == L'\u00B9' || stem[3] == L'\u00B2' ||
                   stem[3] == L'\u00B3')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::optional<std::wstring> path = EntryPathBelowFolder(name);
    if (!path) {
        return 0;
    }
    FUZZ_EXPECT(!path->empty());
    // Walks the parts between backslashes; a leading, trailing or doubled backslash yields an
    // empty part, which CheckPart rejects.
    size_t start = 0;
    while (true) {
        const size_t end = path->find(L'\\', start);
        CheckPart(std::wstring_view(*path).substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    return 0;
}
