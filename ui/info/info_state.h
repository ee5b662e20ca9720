// A library window's info panel as the window remembers it: whether it is asked for, the panel's
// slide and when a closing slide ends, and the visibility the last frame saw. The panel's rows
// are made every frame from the snapshot (info_panel.h). Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/clock.h"
#include "ui/widgets/slide.h"

namespace info {

inline constexpr double kInfoSlideMs = 220;

struct InfoState {
  bool info_visible = false;
  widgets::Slide info_slide{std::nullopt, 0, 0};
  uint64_t info_slide_gen = 0;
  bool info_seen = false;  // `info_visible` as the last frame saw it; a change starts a slide
  std::optional<kit::Instant> info_slide_end;  // a closing slide's end: drawn until then
};

}  // namespace info
