// Scrollbars over a scroll handle: a thumb per axis laid over the scrolling box, which grows under
// the pointer, scrolls the box when dragged, and may show only for a while after each scroll.
#pragma once

#include <chrono>
#include <string>

#include "kit/color.h"
#include "kit/element.h"
#include "kit/scroll.h"

namespace kit {

enum class ScrollbarAxes : unsigned char { Vertical, Horizontal, Both };

// Always shown, or shown while the box scrolls, while the pointer is over a track or the thumb is
// dragged, and for a while after.
enum class ScrollbarVisibility : unsigned char { Always, WhileScrolling };

// The thumb in one state: its width across the track, its inset from the track's outer edge and
// from the track's ends, its corner radius and its colour.
struct ThumbLook {
  float width = 5;
  float inset = 2;
  float radius = 2.5f;
  Hsla color;
};

struct ScrollbarStyle {
  ThumbLook idle{5, 2, 2.5f, hsla(0, 0, 0, 0.22f)};
  ThumbLook hovered{7, 1, 3.5f, hsla(0, 0, 0, 0.36f)};
  ThumbLook dragged{7, 1, 3.5f, hsla(0, 0, 0, 0.46f)};
  // The width of the strip along the edge that hovers and presses the thumb.
  float track_width = 9;
  // The thumb never gets shorter than this (unless the track is).
  float min_thumb_length = 36;

  // These looks in one ink colour: idle, hovered and dragged at alphas 0.22, 0.36 and 0.46.
  static ScrollbarStyle inked(Hsla ink);
};

struct ScrollbarOptions {
  ScrollbarAxes axes = ScrollbarAxes::Vertical;
  ScrollbarVisibility visibility = ScrollbarVisibility::WhileScrolling;
  ScrollbarStyle style;
};

// How long a bar shown by a scroll stays up, and how long it then takes to fade out (at once when
// the application stops animations).
inline constexpr std::chrono::milliseconds kScrollbarLinger{1000};
inline constexpr std::chrono::milliseconds kScrollbarFadeOut{200};

// A scrollbar over `handle`, laid over its parent (absolute, inset 0): place it after the
// scrolling box in a relatively positioned parent of the same bounds. The vertical track runs
// along the right edge, the horizontal one along the bottom; an axis on which the box does not
// scroll shows nothing. A press on the thumb drags it; a press elsewhere on a track is taken so
// that it does not reach the content underneath. `id` keeps the bar's state between frames.
Element scrollbar(std::string id, ScrollHandle handle, ScrollbarOptions options = {});

}  // namespace kit
