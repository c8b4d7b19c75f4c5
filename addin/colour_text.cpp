#include "addin/colour_text.h"

#include <cwchar>

// Darkens each channel to 72%, dropping the fraction, and moves red from the low byte to the high
// one. Host red 0x0000FF gives 255 × 0.72 = 183.6, so "0xb70000".
std::wstring ColourText(std::uint32_t hostColour)
{
    const auto darken = [](std::uint32_t channel) {
        return static_cast<std::uint32_t>(static_cast<float>(channel & 0xFF) * 0.72f);
    };
    const std::uint32_t r = darken(hostColour);
    const std::uint32_t g = darken(hostColour >> 8);
    const std::uint32_t b = darken(hostColour >> 16);
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"0x%06x", static_cast<unsigned>(r * 65536 + g * 256 + b));
    return text;
}
