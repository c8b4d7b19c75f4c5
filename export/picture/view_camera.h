#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "machine/geometry_analysis.h"

// Where the machine is seen from. Machines stand with Z up: the front view
// looks along +Y, the top view down -Z, the right view along -X, and the
// isometric view from the front right above.
enum class PictureView { kIso, kFront, kTop, kRight };

// "iso", "front", "top" or "right"; empty for anything else.
std::optional<PictureView> ParsePictureView(std::wstring_view text);

// A corner on the picture: x to the right and y down in the picture's
// samples, depth growing away from the viewer.
struct ProjectedCorner {
    float x = 0;
    float y = 0;
    float depth = 0;
};

// A parallel projection that fits the whole box into a picture of
// width x height, with a margin of kMargin of the picture on every side.
class ViewCamera {
public:
    static constexpr double kMargin = 0.05;

    ViewCamera(PictureView view, const GeometryBounds& box, int width, int height);

    [[nodiscard]] ProjectedCorner Project(const std::array<float, 3>& point) const;
    // A direction (such as a facet's normal) in the camera's axes: right, up, away from the viewer.
    [[nodiscard]] std::array<double, 3> Turn(const std::array<double, 3>& direction) const;

private:
    std::array<double, 3> right_{};
    std::array<double, 3> up_{};
    std::array<double, 3> forward_{};
    std::array<double, 3> centre_{};
    double scale_ = 1;
    double offsetX_ = 0;
    double offsetY_ = 0;
};
