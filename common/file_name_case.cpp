/*
 * Maps each UTF-16 unit to its upper case: ASCII letters by arithmetic, the rest through a sorted
 * table of runs found by binary search. The key, equality and ordering functions all compare units
 * only after that mapping, so they agree with one another.
 */
#include "common/file_name_case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace {

// Characters from `first` to `last` (every one, or every second one when
// `step` is 2) have their upper case `offset` code points away.
struct UpperCaseRun {
    std::uint16_t first;
    std::uint16_t last;
    std::int32_t offset;
    std::uint8_t step;
};

// Outside ASCII, sorted by `first`.
constexpr UpperCaseRun kUpperCaseRuns[] = {
#include "common/file_name_case_table.inc"
};
static_assert(std::is_sorted(std::begin(kUpperCaseRuns), std::end(kUpperCaseRuns),
                             [](const UpperCaseRun& a, const UpperCaseRun& b) { return a.last < b.first; }));

wchar_t UpperCase(wchar_t c)
{
    if (c < 0x80) {
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
    }
    const auto code = static_cast<std::uint32_t>(c);
    // Where wchar_t is wider than 16 bits, values beyond the table's 16-bit range stay as they
    // are.
    if (code > 0xFFFF) {
        return c;
    }
    // upper_bound gives the first run starting after code; only the run before it can hold code,
    // since runs never overlap, as the static_assert checks.
    const auto after = std::upper_bound(std::begin(kUpperCaseRuns), std::end(kUpperCaseRuns), code,
                                        [](std::uint32_t value, const UpperCaseRun& run) { return value < run.first; });
    if (after == std::begin(kUpperCaseRuns)) {
        return c;
    }
    const UpperCaseRun& run = *std::prev(after);
    // A step-2 run covers every second character: for a run starting at f, f+2 is mapped but f+1
    // is left as it is.
    if (code > run.last || (code - run.first) % run.step != 0) {
        return c;
    }
    return static_cast<wchar_t>(static_cast<std::int32_t>(code) + run.offset);
}

} // namespace

std::wstring FileNameCaseKey(std::wstring_view name)
{
    std::wstring key(name);
    std::transform(key.begin(), key.end(), key.begin(), UpperCase);
    return key;
}

bool SameFileName(std::wstring_view a, std::wstring_view b)
{
    // The four-iterator form is false at once for names of different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return UpperCase(x) == UpperCase(y); });
}

int CompareFileNames(std::wstring_view a, std::wstring_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<std::uint32_t>(UpperCase(a[i]));
        const auto y = static_cast<std::uint32_t>(UpperCase(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // With equal prefixes the shorter name sorts first, so "AB" comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
