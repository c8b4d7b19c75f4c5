/*
 * Builds a parallel projection for one of four fixed views and fits a bounding box into the
 * picture. The constructor picks the right and forward axes and derives up from them. It then
 * projects the box's eight corners onto right and up to choose the scale and offsets. Project uses
 * these axes with the centring and scale; Turn only rotates.
 */
#include "picture/view_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Vector = std::array<double, 3>;

Vector Normalised(const Vector& v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vector Cross(const Vector& a, const Vector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

std::optional<PictureView> ParsePictureView(std::wstring_view text)
{
    if (text == L"iso") {
        return PictureView::kIso;
    }
    if (text == L"front") {
        return PictureView::kFront;
    }
    if (text == L"top") {
        return PictureView::kTop;
    }
    if (text == L"right") {
        return PictureView::kRight;
    }
    return std::nullopt;
}

ViewCamera::ViewCamera(PictureView view, const GeometryBounds& box, int width, int height)
{
    switch (view) {
    case PictureView::kFront:
        right_ = {1, 0, 0};
        forward_ = {0, 1, 0};
        break;
    case PictureView::kTop:
        right_ = {1, 0, 0};
        forward_ = {0, 0, -1};
        break;
    case PictureView::kRight:
        right_ = {0, 1, 0};
        forward_ = {-1, 0, 0};
        break;
    case PictureView::kIso:
        // Looking along (-1, 1, -1) gives right = (1, 1, 0)/√2 and up = (-1, 1, 2)/√6, so up keeps
        // a positive Z and all three axes are unit and at right angles.
        forward_ = Normalised({-1, 1, -1});
        right_ = Normalised(Cross(forward_, {0, 0, 1}));
        break;
    }
    // right × forward is (0, 0, 1) for the front and right views and (0, 1, 0) for the top view.
    up_ = Cross(right_, forward_);
    // With an empty box the centre stays at the origin, the scale at 1 and the offsets at 0.
    if (box.Empty()) {
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        centre_[i] = (double{box.min[i]} + box.max[i]) / 2;
    }
    double lowX = std::numeric_limits<double>::infinity();
    double highX = -lowX;
    double lowY = lowX;
    double highY = -lowX;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector p = {(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                          (corner & 4) ? box.max[2] : box.min[2]};
        const Vector d = {p[0] - centre_[0], p[1] - centre_[1], p[2] - centre_[2]};
        lowX = std::min(lowX, Dot(d, right_));
        highX = std::max(highX, Dot(d, right_));
        lowY = std::min(lowY, Dot(d, up_));
        highY = std::max(highY, Dot(d, up_));
    }
    const double usableWidth = width * (1 - 2 * kMargin);
    const double usableHeight = height * (1 - 2 * kMargin);
    const double spanX = std::max(highX - lowX, 0.0);
    const double spanY = std::max(highY - lowY, 0.0);
    // A zero span, as for a flat box seen edge on, is left out of the fit; if both are zero, the
    // scale stays 1. For 1000 by 500 with spans 3 and 1, the scale is min(900 / 3, 450 / 1) = 300.
    if (spanX <= 0 && spanY <= 0) {
        scale_ = 1;
    } else if (spanX <= 0) {
        scale_ = usableHeight / spanY;
    } else if (spanY <= 0) {
        scale_ = usableWidth / spanX;
    } else {
        scale_ = std::min(usableWidth / spanX, usableHeight / spanY);
    }
    // The box's projection sits in the middle of the picture.
    offsetX_ = width / 2.0 - scale_ * (lowX + highX) / 2;
    // The y offset adds where the x offset subtracts because Project flips y so that it grows
    // downward.
    offsetY_ = height / 2.0 + scale_ * (lowY + highY) / 2;
}

ProjectedCorner ViewCamera::Project(const std::array<float, 3>& point) const
{
    const Vector d = {point[0] - centre_[0], point[1] - centre_[1], point[2] - centre_[2]};
    return {static_cast<float>(offsetX_ + scale_ * Dot(d, right_)),
            static_cast<float>(offsetY_ - scale_ * Dot(d, up_)), static_cast<float>(Dot(d, forward_))};
}

std::array<double, 3> ViewCamera::Turn(const std::array<double, 3>& direction) const
{
    return {Dot(direction, right_), Dot(direction, up_), Dot(direction, forward_)};
}
