/*
 * Formats a new GUID from CoCreateGuid as 36 upper-case hexadecimal characters grouped 8-4-4-4-12,
 * or empty when creation fails; the wide form widens the same text.
 */
#include "common/guid_text.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>

std::string MakeGuidString()
{
    GUID guid{};
    if (FAILED(::CoCreateGuid(&guid))) {
        return {};
    }
    // 32 digits and four hyphens, plus the terminator.
    char text[37] = {};
    std::snprintf(text, sizeof(text), "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), static_cast<unsigned>(guid.Data4[0]),
                  static_cast<unsigned>(guid.Data4[1]), static_cast<unsigned>(guid.Data4[2]),
                  static_cast<unsigned>(guid.Data4[3]), static_cast<unsigned>(guid.Data4[4]),
                  static_cast<unsigned>(guid.Data4[5]), static_cast<unsigned>(guid.Data4[6]),
                  static_cast<unsigned>(guid.Data4[7]));
    return text;
}

std::wstring MakeGuidWString()
{
    const std::string narrow = MakeGuidString();
    // The text holds only ASCII, so widening each char gives the same characters.
    return std::wstring(narrow.begin(), narrow.end());
}
