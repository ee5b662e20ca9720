// The flying picture of the preview's open and close transition: where it starts, where it goes
// and where it is at one sample, from what it reads of the window (`FlightFrame`, which the
// window's Shell makes). Rectangles in window coordinates (logical px).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/geometry.h"
#include "library/records.h"
#include "ui/media/preview_fx.h"
#include "ui/model/library_model.h"
#include "ui/views/tile_view.h"

namespace preview_flight {

// The share of the stage a flight without a tile starts from (opening) or ends at (closing).
inline constexpr float kZoomFrom = 0.95f;

struct Flight {
  kit::Bounds rect;
  float radius = 0;
  float opacity = 1;
};

// What a flight reads of the window: the library snapshot and its thumbnails (the picture that
// flies), the workspace's size and the content card's bounds in the window (the stage sits in
// them), and where an item's tile shows now (none when it has none in view). The model and what
// the lookup reads are the window's, read only while the record is in use, within one call.
struct FlightFrame {
  records::LibraryPtr library;
  const model::LibraryModel& model;
  kit::Size workspace_size;
  kit::Bounds content;
  std::function<std::optional<views::TileRect>(const std::string& id)> tile_rect;
};

// Where `fx` flies to: opening, the stage; closing, the item's tile when the flight came from
// one that is visible now, else the stage shrunk to 95 % and faded out.
Flight target(const preview_fx::PreviewFx& fx, const FlightFrame& frame);

// The flight at `sample`: origin, size and corners by its curve, opacity by its motion; at
// least 1 px in size and never a negative radius.
Flight at(const preview_fx::PreviewFx& fx, const preview_fx::Sample& sample, const Flight& to);

}  // namespace preview_flight
