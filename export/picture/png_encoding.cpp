/*
 * Turns a PictureImage into PNG bytes through stb_image_write, with zlib doing the compression
 * that stb asks for. EncodePng unpacks each packed pixel into three RGB bytes, gives them to stb,
 * and gathers stb's output into one Bytes buffer through a callback. CompressWithZlib is wired in
 * through STBIW_ZLIB_COMPRESS, and stb calls it during that write.
 */
#include "picture/png_encoding.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// stb_image_write's own deflate is small and slow: zlib does the work.
unsigned char* CompressWithZlib(unsigned char* data, int length, int* outLength, int quality)
{
    uLongf bound = compressBound(static_cast<uLong>(length));
    // The buffer comes from malloc because stb_image_write releases what this returns with its own
    // free.
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    if (out == nullptr) {
        return nullptr;
    }
    // stb passes its compression level as `quality`, held here to zlib's 1 to 9: 6 stays 6 and 0
    // becomes 1.
    const int level = quality < 1 ? 1 : quality > 9 ? 9 : quality;
    if (compress2(out, &bound, data, static_cast<uLong>(length), level) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(bound);
    return out;
}

} // namespace

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS CompressWithZlib
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

std::optional<Bytes> EncodePng(const PictureImage& image)
{
    // Width times height must equal the pixel count, since stb reads exactly width * height * 3
    // bytes from the buffer built below.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return std::nullopt;
    }
    try {
        std::vector<std::uint8_t> rgb(image.pixels.size() * 3);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            rgb[3 * i] = static_cast<std::uint8_t>(RedOf(image.pixels[i]));
            rgb[3 * i + 1] = static_cast<std::uint8_t>(GreenOf(image.pixels[i]));
            rgb[3 * i + 2] = static_cast<std::uint8_t>(BlueOf(image.pixels[i]));
        }
        Bytes png;
        const auto append = [](void* context, void* data, int size) {
            auto* out = static_cast<Bytes*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        };
        // A machine's picture is mostly background: a quick level compresses it well enough.
        stbi_write_png_compression_level = 6;
        // Rows are packed with no padding, so the stride is width * 3 bytes; stb returns 0 when it
        // fails.
        if (stbi_write_png_to_func(append, &png, image.width, image.height, 3, rgb.data(), image.width * 3) == 0) {
            return std::nullopt;
        }
        return png;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
