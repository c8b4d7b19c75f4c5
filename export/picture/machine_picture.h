#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/status.h"
#include "machine/geometry_findings.h"
#include "picture/machine_geometry_source.h"
#include "picture/picture_image.h"
#include "picture/view_camera.h"

// What to draw and how.
struct PictureOptions {
    int width = 1600;
    int height = 1200;
    PictureView view = PictureView::kIso;
    // Measure each file (GeometryFileAnalyzer) and find what is wrong with
    // the geometry; without it only the box around each file is measured.
    bool findFindings = false;
    // Draw the parts with findings in the signal colour (implies findFindings).
    bool markFindings = false;
    // Asked after every piece read and every batch drawn; false stops (kCancelled).
    std::function<bool()> keepGoing;
};

// Bounds of a picture, whatever is asked for.
inline constexpr int kSmallestPictureSide = 16;
inline constexpr int kLargestPictureSide = 4096;
// Pictures up to this many pixels are drawn with 2 x 2 samples a pixel,
// larger ones with one: 8 bytes a sample, so the buffers stay below 160 MB.
inline constexpr std::int64_t kLargestSmoothedPicture = 2560 * 1600;

inline constexpr std::uint32_t kPictureBackground = 0xF3F4F6;
inline constexpr std::uint32_t kNeutralGrey = 0xA0A4A8;
inline constexpr std::uint32_t kFindingColour = 0xF06414;
inline constexpr std::uint32_t kPictureTextColour = 0x30343A;

struct MachinePicture {
    PictureImage image;
    std::size_t partsDrawn = 0;  // geometry files with facets
    std::uint64_t facetsDrawn = 0;
    std::size_t partsMarked = 0; // of them, with findings (markFindings)
    std::vector<GeometryFinding> findings; // when findFindings or markFindings
    std::string message;                   // why nothing is drawn, when nothing is
};

// Draws every geometry file the machine names where its coordinates place it,
// in its "Colour" (neutral grey without one), hidden surfaces removed, each
// facet shaded by a fixed light, with smooth edges, seen from `view` with the
// whole machine in the picture, on a plain background. Reads the geometry
// twice as a stream: once for the box around it (and the findings), once to
// draw it; memory is the picture's buffers and a fixed amount beside them
// (a batch of triangles, one "config.json"), plus GeometryFileAnalyzer's
// allowance for the largest file when findings are measured. A machine
// without anything to draw gives a picture that says why. Fails when the
// source fails (an unreadable document, a signature that does not verify)
// or is stopped.
Result<MachinePicture> DrawMachinePicture(MachineGeometrySource& source, const PictureOptions& options);
