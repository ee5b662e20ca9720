// The canvas board's state in a library window: the running tile drag and its live positions,
// the hand-tool pan, the board's scroll handle, the zoom and the tool; and `Placed`, one tile of
// a laid-out board. One per library window, owned by the Shell. Positions are board units (one
// unit is one logical pixel at zoom 1); pointer positions are window coordinates in logical
// pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/geometry.h"
#include "kit/scroll.h"
#include "library/records.h"

namespace canvas {

// Zoom limits and the factors of zoom in and zoom out (1 / 1.2 in single precision).
inline constexpr float kMinZoom = 0.2f;
inline constexpr float kMaxZoom = 3.0f;
inline constexpr float kZoomStep = 1.2f;
inline constexpr float kZoomOutStep = 0.8333333f;

enum class Tool : uint8_t { Select, Hand };

// One tile of a laid-out board.
struct Placed {
  records::ItemPtr item;
  records::CanvasPos pos;  // saved, live or default
  float w = 0;           // board units
  float h = 0;
};

// A tile drag from the press to the release.
struct BoardDrag {
  std::string board;  // the board key of the route at the press: the drop is saved there
  std::vector<std::pair<std::string, records::CanvasPos>> dragged;  // in board order
  kit::Point start;    // pointer at the press
  bool moved = false;  // the pointer has travelled more than the drag threshold
};

// A hand-tool pan: the pointer and the scroll offset at the press.
struct Pan {
  kit::Point pointer;
  kit::Point offset;
};

struct CanvasState {
  std::optional<BoardDrag> drag;
  // Positions of the tiles the running drag moves; they win over the saved ones.
  std::unordered_map<std::string, records::CanvasPos> live;
  kit::ScrollHandle scroll;
  kit::Size viewport{800, 600};  // the workspace area the board was last drawn into
  std::optional<Pan> pan;
  float zoom = 1.0f;
  Tool tool = Tool::Select;

  // Drops the drag, the pan and the live positions; zoom, tool, viewport and scroll stay.
  void reset() {
    drag.reset();
    pan.reset();
    live.clear();
  }
  // zoom × factor, kept in [kMinZoom, kMaxZoom].
  void zoom_by(float factor) { zoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom); }
};

}  // namespace canvas
