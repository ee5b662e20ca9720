// The canvas board's view of a route: its zoom and how far it is moved. One per library window;
// a new route starts from the default.
#pragma once

#include <algorithm>

#include "kit/geometry.h"
#include "kit/scroll.h"

namespace canvas {

inline constexpr float kMinZoom = 0.2f;
inline constexpr float kMaxZoom = 3.0f;
inline constexpr float kZoomStep = 1.2f;

struct CanvasState {
  float zoom = 1.0f;
  kit::Point pan;  // logical pixels at zoom 1
  kit::ScrollHandle scroll;  // the board's scroll offset

  // Back to the default board view.
  void reset() { *this = CanvasState{}; }
  // zoom × factor, kept in [kMinZoom, kMaxZoom].
  void zoom_by(float factor) { zoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom); }
  bool operator==(const CanvasState&) const = default;
};

}  // namespace canvas
