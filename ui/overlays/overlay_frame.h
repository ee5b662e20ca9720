// The pieces every overlay of the library window is built from: the two scrims behind menus and
// sheets, the one-shot appear motions, the chrome of a sheet box and the placement of a context
// menu at the pointer. They read the window's frame record (the theme, whether animations run)
// and hand closing the overlay to the window's `Send`. Sizes in logical pixels, times in
// milliseconds; main thread, during renders of the window.
#pragma once

#include <cstddef>
#include <string>

#include "kit/element.h"
#include "kit/geometry.h"
#include "ui/core/frame.h"
#include "ui/core/theme.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/menu_row.h"
#include "ui/overlays/overlay_commands.h"

namespace overlays {

// A one-shot linear appear: opacity 0 → 1 while a margin goes from `offset` px to 0 (the top
// margin, or the left one when `from_side`).
struct Appear {
  const char* id;
  double duration_ms;
  float offset;
  bool from_side = false;
};

// The scrims of the two sheets fade in.
inline constexpr double kScrimFadeMs = 150;
// The keyboard-shortcuts sheet and the settings sheet rise 6 px.
inline constexpr Appear kShortcutsIn{"shortcuts-in", 200, 6};
inline constexpr Appear kSettingsIn{"settings-in", 200, 6};
// Context menus drop 4 px into place.
inline constexpr Appear kContextIn{"context-in", 150, -4};
// The picture-text sheet slides 6 px in from the right.
inline constexpr Appear kPictureTextIn{"picture-text-in", 150, 6, true};

// `element` with the motion when the window animates (`core::Frame::animations_on`), else as it
// rests.
kit::Element appear(kit::Element element, const core::Frame& frame, const Appear& motion);

// The click handler of a sheet's close button: sends `CloseOverlay`.
kit::Handler<kit::ClickEvent> dismiss_on_click(const Send& send);

// The full-window backdrop "scrim": the scrim colour of `theme` when `dim`, else transparent. It
// takes the pointer from everything beneath, and a left or right press on it closes the overlay.
kit::Element plain_scrim(bool dim, const theme::Theme& theme, const Send& send);
// The dimming scrim, faded in under `animation_id` when the window animates.
kit::Element scrim(const core::Frame& frame, std::string animation_id, const Send& send);

// Sheet chrome shared by the keyboard-shortcuts sheet, the settings sheet and the collection
// picker: corners of 16, the popover surface, a hairline border, the two sheet shadows; clips
// its content and keeps the pointer from the scrim.
inline constexpr float kSheetRadius = 16;
kit::Element sheet_chrome(kit::Element box, const theme::Theme& theme);

// A sheet keeps 20 px of the window beside it on each side: in a window narrower than its own
// width and that room, it takes the window's width less the room (never less than 0).
inline constexpr float kSheetSideRoom = 40;
float sheet_width(float own_width, float window_width);

// A full-window layer (absolute, inset 0) that centres its children both ways.
kit::Element centring_layer();
// A centred sheet over the window: the layer `layer_id` holding the dimming scrim (fading in
// under `scrim_animation`) and `box` in the middle, appearing with `motion`.
kit::Element sheet_layer(std::string layer_id, const core::Frame& frame,
                         std::string scrim_animation, kit::Element box, const Appear& motion,
                         const Send& send);

// Context menus at the pointer: each element (row or separator) is estimated at a row and the
// gap after it (31 px), plus the box's padding above and below (12 px); the menu keeps 4 px from
// the left and top edges and 8 px from the right and bottom ones, its left edge at most the
// widest menu's width and those 8 px (284 px) from the right edge. The widest is the item
// menu's "Restore from Trash" beside its "Backspace" cap; menus grow to their widest row.
inline constexpr float kMenuElementHeight = kMenuRowHeight + kMenuGap;
inline constexpr float kMenuPadding = 2 * kMenuBoxPadding;
inline constexpr float kMenuWidestWidth = 276;
inline constexpr float kMenuEdge = 4;
inline constexpr float kMenuFarEdge = 8;
inline constexpr float kMenuRightRoom = kMenuWidestWidth + kMenuFarEdge;
float context_menu_height(size_t elements);
// The top-left corner of a menu of `elements` opened at `at` in a window of `window` size.
kit::Point context_menu_origin(kit::Point at, kit::Size window, size_t elements);

}  // namespace overlays
