// Any bytes, as UTF-8 and as UTF-16 units (pairs of bytes, as wchar_t is on
// Windows): valid text survives both conversions unchanged, malformed UTF-8
// becomes U+FFFD without dropping what follows, and nothing the conversions
// produce is itself malformed.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_encoding.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

// An independent reading of RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        const size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
        if (b0 < 0xC2 || b0 > 0xF4 || text.size() - i < length) {
            return false;
        }
        char32_t cp = b0 & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Whole code points, or well-formed surrogate pairs where wchar_t has 16 bits.
bool IsWellFormed(std::wstring_view wide)
{
    for (size_t i = 0; i < wide.size(); ++i) {
        const auto unit = static_cast<char32_t>(wide[i]);
        if (unit > 0x10FFFF) {
            return false;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (sizeof(wchar_t) != 2 || i + 1 == wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As UTF-8.
    const std::wstring wide = Utf8ToWide(bytes);
    FUZZ_EXPECT(IsWellFormed(wide));
    FUZZ_EXPECT(wide.size() <= bytes.size());
    const std::string again = WideToUtf8(wide);
    FUZZ_EXPECT(IsUtf8(again));
    FUZZ_EXPECT(Utf8ToWide(again) == wide);
    if (IsUtf8(bytes)) {
        FUZZ_EXPECT(again == bytes);
    } else {
        FUZZ_EXPECT(wide.find(L'\uFFFD') != std::wstring::npos);
    }

    // As UTF-16 units.
    std::wstring units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        units += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    }
    const std::string utf8 = WideToUtf8(units);
    FUZZ_EXPECT(utf8.size() <= units.size() * 3);
    if (sizeof(wchar_t) == 4) {
        // Where wchar_t holds code points, a unit in the surrogate range has no
        // partner: only then may the result be malformed.
        bool hasSurrogate = false;
        for (const wchar_t unit : units) {
            hasSurrogate = hasSurrogate || IsSurrogate(static_cast<char32_t>(unit));
        }
        if (!hasSurrogate) {
            FUZZ_EXPECT(IsUtf8(utf8));
            FUZZ_EXPECT(Utf8ToWide(utf8) == units);
        }
    } else if (IsWellFormed(units)) {
        FUZZ_EXPECT(IsUtf8(utf8));
        FUZZ_EXPECT(Utf8ToWide(utf8) == units);
    }
    return 0;
}
