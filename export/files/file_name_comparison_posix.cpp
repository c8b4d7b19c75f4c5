// The native build upper-cases by the C library's Unicode table, the closest
// to Windows' own there is; like Windows, only characters of the Basic
// Multilingual Plane (one UTF-16 code unit) change case.
#include "files/file_name_comparison.h"

#include <locale.h>
#include <wctype.h>

namespace {

locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

wchar_t Upper(wchar_t c)
{
    if (c >= L'a' && c <= L'z') {
        return static_cast<wchar_t>(c - L'a' + L'A');
    }
    if (static_cast<unsigned long>(c) < 0x80 || static_cast<unsigned long>(c) > 0xFFFF ||
        UnicodeLocale() == static_cast<locale_t>(nullptr)) {
        return c;
    }
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), UnicodeLocale()));
}

} // namespace

int CompareFileNames(std::wstring_view a, std::wstring_view b)
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned long>(Upper(a[i]));
        const auto y = static_cast<unsigned long>(Upper(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
