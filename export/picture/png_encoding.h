#pragma once

#include <optional>

#include "common/bytes.h"
#include "picture/picture_image.h"

// The picture as a PNG file (8-bit RGB), compressed with zlib; empty when it
// cannot be encoded (no pixels, or out of memory).
std::optional<Bytes> EncodePng(const PictureImage& image);
