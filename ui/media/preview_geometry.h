// Where the preview puts its picture: the stage area left by the dock, a picture fitted into a
// box, and the stage rectangle a morph flies to. Logical pixels; pure functions.
#pragma once

#include "kit/geometry.h"

namespace preview_geometry {

// Room the dock and the margins take from the body's height, and the stage's least size.
inline constexpr float kStageHeightTaken = 84;
inline constexpr float kMinStageWidth = 200;
inline constexpr float kMinStageHeight = 160;
// The stage is centred in the content card less this much at the bottom (the dock's band).
inline constexpr float kDockBand = 56;

// The stage area of a body of `width` × `height`.
kit::Size stage_area(float width, float height);

// A picture of aspect `aspect` (width / height) fitted into `box`: the height fills when the box
// is wider than the picture, else the width; whole pixels (halves away from zero), at least 1.
kit::Size fit_aspect(float aspect, kit::Size box);
// The same for a picture of pixel size `width` × `height`.
kit::Size fit_pixels(float width, float height, kit::Size box);

// The stage rectangle, in window coordinates, of a picture of `aspect` in a workspace of
// `workspace` size, centred in the content card `card` (window bounds) less the dock's band.
kit::Bounds stage_rect(float aspect, kit::Size workspace, const kit::Bounds& card);

// `rect` shrunk to `factor` of its size about its centre.
kit::Bounds shrink(const kit::Bounds& rect, float factor);

// a + (b − a) × t, per edge.
kit::Bounds lerp(const kit::Bounds& a, const kit::Bounds& b, float t);

}  // namespace preview_geometry
