/*
 * Renders ScreenTriangles into a supersampled colour and depth buffer, then averages that buffer
 * down to a picture. Corners are snapped to 1/256 of a sample and tested with integer edge
 * functions stepped across the triangle's box, while depth is a plane in doubles. Each thread
 * walks every triangle in input order but writes only rows in its own kRowsPerBand bands. No locks
 * are needed, and depth ties resolve as they would in one thread. Resolve box-filters each pixel's
 * samples once drawing is done.
 */
#include "picture/triangle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "picture/parallel_work.h"

namespace {

// Corners are placed on a grid of 1/256 of a sample, so that edges shared by
// two triangles divide the samples between them exactly: none is drawn twice
// or left out.
constexpr int kSubsampleBits = 8;
constexpr std::int64_t kOne = std::int64_t{1} << kSubsampleBits;
constexpr std::int64_t kHalf = kOne / 2;

std::int64_t Fixed(float value, float limit)
{
    // Corners lie inside the picture (the camera fits them); the clamp only keeps odd ones from overflowing.
    const double scaled = double{std::clamp(value, -limit, 2 * limit)} * kOne;
    // Rounds half away from zero onto the grid: 3.3 samples is 844.8 units, stored as 845.
    return static_cast<std::int64_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

// Both round correctly for a positive b below zero too, where plain division truncates:
// CeilDiv(-300, 256) is -1, FloorDiv(-300, 256) is -2.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

// threads_ is at least 1, and depth starts at infinity so any finite depth passes the first test.
TriangleRasterizer::TriangleRasterizer(int width, int height, int samplesPerSide, std::uint32_t background,
                                       unsigned threads)
    : width_(width), height_(height), samplesPerSide_(samplesPerSide), sampleWidth_(width * samplesPerSide),
      sampleHeight_(height * samplesPerSide), threads_(std::max(1u, threads)),
      colour_(static_cast<std::size_t>(sampleWidth_) * static_cast<std::size_t>(sampleHeight_), background),
      depth_(colour_.size(), std::numeric_limits<float>::infinity())
{
}

void TriangleRasterizer::Draw(std::span<const ScreenTriangle> triangles)
{
    RunInParallel(threads_, [&](unsigned thread) { DrawBands(triangles, thread); });
}

void TriangleRasterizer::DrawBands(std::span<const ScreenTriangle> triangles, unsigned thread)
{
    for (const ScreenTriangle& triangle : triangles) {
        DrawTriangle(triangle, thread);
    }
}

void TriangleRasterizer::DrawTriangle(const ScreenTriangle& t, unsigned thread)
{
    const float limit = static_cast<float>(std::max(sampleWidth_, sampleHeight_));
    std::int64_t x[3];
    std::int64_t y[3];
    for (int i = 0; i < 3; ++i) {
        y[i] = Fixed(t.y[i], limit);
    }
    // Sample rows and columns whose centres lie inside the triangle's box.
    const std::int64_t top = std::max<std::int64_t>(0, CeilDiv(std::min({y[0], y[1], y[2]}) - kHalf, kOne));
    const std::int64_t bottom =
        std::min<std::int64_t>(sampleHeight_ - 1, FloorDiv(std::max({y[0], y[1], y[2]}) - kHalf, kOne));
    if (top > bottom) {
        return;
    }
    // Only rows of this thread's bands.
    const std::int64_t bandRows = kRowsPerBand;
    std::int64_t firstRow = top;
    {
        // If top's band belongs to another thread, the start moves to this thread's next band.
        // With 4 threads and top 19 (band 2), thread 0 starts at row 32 and thread 3 at row 24.
        const std::int64_t band = top / bandRows;
        const std::int64_t owner = band % threads_;
        if (owner != thread) {
            const std::int64_t skip = (thread + threads_ - owner) % threads_;
            firstRow = (band + skip) * bandRows;
        }
    }
    if (firstRow > bottom) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        x[i] = Fixed(t.x[i], limit);
    }
    const std::int64_t left = std::max<std::int64_t>(0, CeilDiv(std::min({x[0], x[1], x[2]}) - kHalf, kOne));
    const std::int64_t right =
        std::min<std::int64_t>(sampleWidth_ - 1, FloorDiv(std::max({x[0], x[1], x[2]}) - kHalf, kOne));
    if (left > right) {
        return;
    }
    // Twice the signed area in fixed-point units; a negative one swaps two corners, so every
    // triangle has the same winding for the edge tests.
    std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) {
        return;
    }
    int order[3] = {0, 1, 2};
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    // Edge i runs from corner order[i] to order[i + 1]; a sample is inside
    // when every edge function is at least its bias (0 on the edges that own
    // their samples, 1 on the others).
    std::int64_t stepX[3];
    std::int64_t stepY[3];
    std::int64_t rowStart[3];
    const std::int64_t px = left * kOne + kHalf;
    const std::int64_t py = firstRow * kOne + kHalf;
    for (int e = 0; e < 3; ++e) {
        const int a = order[e];
        const int b = order[(e + 1) % 3];
        const std::int64_t dx = x[b] - x[a];
        const std::int64_t dy = y[b] - y[a];
        // An edge owns its samples when it runs down (dy > 0) or leftward along a row. An edge
        // shared by two triangles runs opposite ways in each, so exactly one owns it.
        const bool owns = dy > 0 || (dy == 0 && dx < 0);
        // One sample to the right moves px by kOne, changing the edge value by -dy * kOne; one row
        // down changes it by dx * kOne.
        stepX[e] = -dy * kOne;
        stepY[e] = dx * kOne;
        // Subtracting 1 on edges that do not own their samples turns the >= 0 test into > 0,
        // dropping samples that lie exactly on them.
        rowStart[e] = dx * (py - y[a]) - dy * (px - x[a]) - (owns ? 0 : 1);
    }
    // Depth is a plane over the samples.
    const double x0 = t.x[0];
    const double y0 = t.y[0];
    const double ax = double{t.x[1]} - x0;
    const double ay = double{t.y[1]} - y0;
    const double bx = double{t.x[2]} - x0;
    const double by = double{t.y[2]} - y0;
    const double az = double{t.depth[1]} - t.depth[0];
    const double bz = double{t.depth[2]} - t.depth[0];
    const double determinant = ax * by - bx * ay;
    if (determinant == 0) {
        return;
    }
    const double dzdx = (az * by - bz * ay) / determinant;
    const double dzdy = (bz * ax - az * bx) / determinant;
    const double zAtStart = t.depth[0] + dzdx * (left + 0.5 - x0) + dzdy * (firstRow + 0.5 - y0);

    std::int64_t row = firstRow;
    std::int64_t e0 = rowStart[0];
    std::int64_t e1 = rowStart[1];
    std::int64_t e2 = rowStart[2];
    double zRow = zAtStart;
    while (row <= bottom) {
        float* depth = depth_.data() + row * sampleWidth_;
        std::uint32_t* colour = colour_.data() + row * sampleWidth_;
        std::int64_t w0 = e0;
        std::int64_t w1 = e1;
        std::int64_t w2 = e2;
        double z = zRow;
        for (std::int64_t column = left; column <= right; ++column) {
            // The OR of the three values has its sign bit clear only when all three are at least
            // 0.
            if ((w0 | w1 | w2) >= 0) {
                const float sampleDepth = static_cast<float>(z);
                if (sampleDepth < depth[column]) {
                    depth[column] = sampleDepth;
                    colour[column] = t.colour;
                }
            }
            w0 += stepX[0];
            w1 += stepX[1];
            w2 += stepX[2];
            z += dzdx;
        }
        ++row;
        std::int64_t rowsStepped = 1;
        // After a band's last row the walk jumps over the other threads' bands: thread 2 of 4,
        // reaching row 24, goes on to row 48 (band 6).
        if (row % bandRows == 0 && threads_ > 1) {
            // The next bands belong to other threads.
            row += bandRows * (threads_ - 1);
            rowsStepped += bandRows * (threads_ - 1);
        }
        e0 += stepY[0] * rowsStepped;
        e1 += stepY[1] * rowsStepped;
        e2 += stepY[2] * rowsStepped;
        zRow += dzdy * static_cast<double>(rowsStepped);
    }
}

PictureImage TriangleRasterizer::Resolve() const
{
    PictureImage image;
    image.width = width_;
    image.height = height_;
    image.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    const int s = samplesPerSide_;
    const std::uint32_t count = static_cast<std::uint32_t>(s * s);
    for (int py = 0; py < height_; ++py) {
        for (int px = 0; px < width_; ++px) {
            std::uint32_t red = 0;
            std::uint32_t green = 0;
            std::uint32_t blue = 0;
            for (int sy = 0; sy < s; ++sy) {
                const std::uint32_t* row = colour_.data() + static_cast<std::size_t>(py * s + sy) * sampleWidth_ + px * s;
                for (int sx = 0; sx < s; ++sx) {
                    red += RedOf(row[sx]);
                    green += GreenOf(row[sx]);
                    blue += BlueOf(row[sx]);
                }
            }
            // Each channel is the rounded mean of s * s samples: with s = 2, reds 255, 255, 0, 0
            // give (510 + 2) / 4 = 128; the result is packed as 0xRRGGBB.
            image.pixels[static_cast<std::size_t>(py) * width_ + px] =
                ((red + count / 2) / count) << 16 | ((green + count / 2) / count) << 8 | ((blue + count / 2) / count);
        }
    }
    return image;
}
