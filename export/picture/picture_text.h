#pragma once

#include <cstdint>
#include <string_view>

#include "picture/picture_image.h"

// Writes a line of text into the picture in a small built-in font (ASCII;
// other characters show as '?'), `scale` pixels to a font unit, its top left
// at x, y; what falls outside the picture is cut off.
void DrawText(PictureImage& image, int x, int y, std::string_view text, std::uint32_t colour, int scale);

// The size the text takes at that scale.
int TextWidth(std::string_view text, int scale);
int TextHeight(int scale);

// Writes lines centred in the picture, one below the other.
void DrawCentredLines(PictureImage& image, std::initializer_list<std::string_view> lines, std::uint32_t colour);
