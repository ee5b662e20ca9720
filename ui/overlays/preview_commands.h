// What the preview overlay's chrome and stage ask of the library window when the user acts on
// them: paging with the previous and next buttons or the wheel, the info button and the close
// button. The window (its Shell, ui/shell/shell_overlay_commands.cpp) carries them out with its
// own state; they travel in `overlays::Command` (overlay_commands.h).
#pragma once

#include "kit/input.h"

namespace overlays {

// The previous and next buttons: the preview steps by `step` (−1 or +1) through the route's
// items.
struct StepPreview {
  int step = 0;
};
// A wheel or trackpad scroll over the preview: it pages through the route's items
// (`Shell::preview_scroll_wheel`).
struct ScrollPreview {
  kit::ScrollWheelEvent event;
};
// The info button: shows or hides the info panel. Unlike the more menu's row, it leaves the
// overlay slot as it is.
struct TogglePreviewInfo {};
// The close button: the preview closes with its transition.
struct ClosePreview {};

}  // namespace overlays
