/*
 * Draws ASCII text on a picture with stb_easy_font: each character becomes quads, and each quad,
 * scaled and clipped to the image, is filled with the colour.
 */
#include "picture/picture_text.h"

#include <algorithm>
#include <string>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_easy_font.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Characters of a line, at most, that are drawn.
constexpr std::size_t kLongestLine = 200;

std::string Printable(std::string_view text)
{
    // Lines are cut to kLongestLine characters, and any byte outside 32..126 becomes '?' so the
    // font is only given characters it can draw.
    std::string line(text.substr(0, kLongestLine));
    for (char& c : line) {
        if (c < 32 || c > 126) {
            c = '?';
        }
    }
    return line;
}

struct FontVertex {
    float x;
    float y;
    float z;
    unsigned char colour[4];
};

} // namespace

int TextWidth(std::string_view text, int scale)
{
    std::string line = Printable(text);
    return stb_easy_font_width(line.data()) * scale;
}

int TextHeight(int scale) { return 12 * scale; }

void DrawText(PictureImage& image, int x, int y, std::string_view text, std::uint32_t colour, int scale)
{
    std::string line = Printable(text);
    // About 270 bytes of quads a character, by the font's own measure.
    std::vector<FontVertex> vertices(line.size() * 80 + 4);
    const int quads = stb_easy_font_print(0, 0, line.data(), nullptr, vertices.data(),
                                          static_cast<int>(vertices.size() * sizeof(FontVertex)));
    for (int q = 0; q < quads; ++q) {
        const FontVertex* corner = &vertices[static_cast<std::size_t>(q) * 4];
        // Vertices 0 and 2 are opposite corners of each quad, and the whole-number scale makes
        // them larger.
        const int left = x + static_cast<int>(corner[0].x * scale);
        const int top = y + static_cast<int>(corner[0].y * scale);
        const int right = x + static_cast<int>(corner[2].x * scale);
        const int bottom = y + static_cast<int>(corner[2].y * scale);
        for (int py = std::max(0, top); py < std::min(image.height, bottom); ++py) {
            for (int px = std::max(0, left); px < std::min(image.width, right); ++px) {
                image.pixels[static_cast<std::size_t>(py) * image.width + px] = colour;
            }
        }
    }
}

void DrawCentredLines(PictureImage& image, std::initializer_list<std::string_view> lines, std::uint32_t colour)
{
    // The scale grows with the picture: 1600 × 1200 gives min(5, 7) = 5.
    const int scale = std::max(1, std::min(image.width / 320, image.height / 160));
    const int lineHeight = TextHeight(scale) + 4 * scale;
    // The block of lines is centred from top to bottom, and each line is centred from side to
    // side.
    int y = (image.height - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const std::string_view line : lines) {
        DrawText(image, (image.width - TextWidth(line, scale)) / 2, y, line, colour, scale);
        y += lineHeight;
    }
}
