#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/picture_image.h"

// A triangle ready to be drawn: its corners in the rasterizer's samples (x to
// the right, y down, depth away from the viewer) and its shaded colour.
struct ScreenTriangle {
    float x[3];
    float y[3];
    float depth[3];
    std::uint32_t colour;
};

// Draws triangles into a depth buffer of samplesPerSide x samplesPerSide
// samples a pixel, nearest wins, and averages each pixel's samples into the
// picture, which smooths the edges. Each Draw spreads the rows over threads
// (rows in small bands, every thread its own bands), so no two threads write
// one sample. Memory: 8 bytes a sample, fixed at construction.
class TriangleRasterizer {
public:
    TriangleRasterizer(int width, int height, int samplesPerSide, std::uint32_t background, unsigned threads);

    [[nodiscard]] int SampleWidth() const { return sampleWidth_; }
    [[nodiscard]] int SampleHeight() const { return sampleHeight_; }
    [[nodiscard]] int SamplesPerSide() const { return samplesPerSide_; }

    void Draw(std::span<const ScreenTriangle> triangles);
    [[nodiscard]] PictureImage Resolve() const;

    static constexpr int kRowsPerBand = 8;

private:
    void DrawBands(std::span<const ScreenTriangle> triangles, unsigned thread);
    void DrawTriangle(const ScreenTriangle& triangle, unsigned thread);

    int width_;
    int height_;
    int samplesPerSide_;
    int sampleWidth_;
    int sampleHeight_;
    unsigned threads_;
    std::vector<std::uint32_t> colour_;
    std::vector<float> depth_;
};
