// The flying picture of the preview's open and close transition: where it starts, where it goes
// and where it is at one sample. Rectangles in window coordinates (logical px).
#pragma once

#include <optional>
#include <string>

#include "kit/app.h"
#include "ui/media/preview_fx.h"
#include "ui/shell/shell.h"

namespace preview_flight {

// The share of the stage a flight without a tile starts from (opening) or ends at (closing).
inline constexpr float kZoomFrom = 0.95f;

struct Flight {
  kit::Bounds rect;
  float radius = 0;
  float opacity = 1;
};

// Where `fx` flies to: opening, the stage; closing, the item's tile when the flight came from
// one that is visible now, else the stage shrunk to 95 % and faded out.
Flight target(const preview_fx::PreviewFx& fx, const shell::Shell& shell, kit::App& app);

// The flight at `sample`: origin, size and corners by its curve, opacity by its motion; at
// least 1 px in size and never a negative radius.
Flight at(const preview_fx::PreviewFx& fx, const preview_fx::Sample& sample, const Flight& to);

}  // namespace preview_flight
