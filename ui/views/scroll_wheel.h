// The wheel over a scroll frame: line steps (wheel notches, and touchpads that report only angle
// steps) become a glide of the frame's handle; pixel deltas (touchpads with phases, momentum)
// cancel the glide and scroll natively. Deltas are kit's: positive scrolls towards the top and
// the left; amounts are in lines until multiplied by the window's line height (px).
#pragma once

#include <memory>

#include "kit/app.h"
#include "kit/input.h"
#include "kit/scroll.h"
#include "kit/window.h"
#include "ui/views/scroll_glide.h"

namespace scroll {

// The line amounts a notch of `lines` moves a box with max offsets `max` by: both as given when
// both axes scroll; a box that scrolls on one axis only takes the other axis's amount when its own
// is 0 (a plain vertical wheel scrolls a horizontal board); (0, 0) when nothing scrolls.
kit::Point wheel_amounts(kit::Point lines, kit::Point max);

// The capture-phase wheel listener of a scroll frame over `handle`, sharing the frame's glide.
// It stays out of the way while a drag is under way. A line step aims the glide, stops the event
// and asks for a frame; a pixel delta ends the glide and lets the event go on to the box.
void on_wheel(const kit::ScrollWheelEvent& event, Glide& glide, const kit::ScrollHandle& handle,
              kit::Window& window, kit::App& app);

}  // namespace scroll
