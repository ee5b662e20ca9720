// Scroll frames: the wrapper around a natively scrolling box that turns wheel notches into short
// glides and fades the content out at every edge beyond which more is hidden, and the standard
// composition of a frame with the window's styled scrollbar. Sizes are logical pixels. A frame
// keeps its glide under its id for as long as it keeps appearing; the handle is shared with the
// box inside and its owner.
#pragma once

#include <string>
#include <string_view>

#include "kit/element.h"
#include "kit/mask.h"
#include "kit/scroll.h"
#include "ui/core/theme.h"

namespace scroll {

// The longest edge fade.
inline constexpr float kEdgeFade = 36;
// An edge fades only when more than this is hidden beyond it.
inline constexpr float kFadeThreshold = 0.5f;

// The fade length of each edge of a box scrolled to `offset` with max offsets `max`: the hidden
// amount beyond that edge, at most `fade`, and 0 for an edge with at most kFadeThreshold hidden.
kit::EdgeFade edge_fades(kit::Point offset, kit::Point max, float fade = kEdgeFade);

class ScrollFrame {
 public:
  // A frame with id `id` around `child`, the box that scrolls on `handle`; fades of kEdgeFade.
  ScrollFrame(std::string id, kit::ScrollHandle handle, kit::Element child);

  // The widget kit's scrollbar over `handle` in the window's look: ink, stronger hovered and
  // stronger still dragged; both axes or only the vertical one; always
  // shown, or only while scrolling.
  static kit::Element scrollbar(std::string id, const kit::ScrollHandle& handle, bool both_axes,
                                bool always_shown, const theme::Theme& theme);

  // The frame as an element: it fills its parent and lays its child out inside it as a flex
  // column would; wheel notches over it glide, its edges fade.
  kit::Element into_element() &&;

  std::string id;
  kit::ScrollHandle handle;
  kit::Element child;
  float fade = kEdgeFade;
};

// A relatively positioned box filling its parent with a frame "{id}-frame" around `content`
// (which scrolls on `handle`) and an always-shown scrollbar "{id}-bar" over the same handle.
kit::Element scroll_frame(std::string_view id, const kit::ScrollHandle& handle, bool both_axes,
                          const theme::Theme& theme, kit::Element content);

}  // namespace scroll
