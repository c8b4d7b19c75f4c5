#pragma once

#include <cstdint>
#include <vector>

// A picture as its pixels: 0x00RRGGBB each, rows from the top. In memory a
// pixel's bytes are blue, green, red, 0: a 32-bit top-down Windows bitmap.
struct PictureImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] std::uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

inline constexpr std::uint32_t RedOf(std::uint32_t pixel) { return (pixel >> 16) & 0xFF; }
inline constexpr std::uint32_t GreenOf(std::uint32_t pixel) { return (pixel >> 8) & 0xFF; }
inline constexpr std::uint32_t BlueOf(std::uint32_t pixel) { return pixel & 0xFF; }
