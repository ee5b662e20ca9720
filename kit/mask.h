// Content masks: painting clipped to a rectangle within the current mask, and content that fades
// out towards chosen edges of a box.
#pragma once

#include <functional>

#include "kit/geometry.h"

namespace kit {

class Painter;

// Clips what is painted while it lives to a rectangle, intersected with the current mask.
class ContentMask {
 public:
  ContentMask(Painter& painter, const Bounds& mask);
  ~ContentMask();
  ContentMask(const ContentMask&) = delete;
  ContentMask& operator=(const ContentMask&) = delete;

 private:
  Painter& painter_;
};

// Paints `paint` clipped to `mask` intersected with the current mask.
void with_content_mask(Painter& painter, const Bounds& mask, const std::function<void()>& paint);

// Fade lengths in px per edge of a box; an edge of length 0 stays sharp.
using EdgeFade = Edges<float>;

// How much of its opacity content keeps at a point of a box whose edges fade: b², where b is
// the smallest clamp(d / max(L, 1), 0, 1) over the fading edges (d the distance to that edge,
// L its fade length). 1 when no edge fades.
float edge_fade_factor(const Bounds& box, const EdgeFade& fade, Point p);

// Paints `paint` inside a content mask over `box` whose edges fade out by edge_fade_factor. What
// was painted underneath before shows through the faded content. Without a fading edge, or on a
// painter that does not paint into a picture of 32-bit pixels, the content is only clipped.
void with_edge_fade(Painter& painter, const Bounds& box, const EdgeFade& fade,
                    const std::function<void()>& paint);

}  // namespace kit
