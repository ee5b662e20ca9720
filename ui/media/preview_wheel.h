// Wheel and trackpad over the preview: a horizontal swipe drags the paging strip and lets it
// settle on release; wheel notches (and every event while animations are off) page one item at
// a time, once per burst. The state they move is the preview's (`PreviewState::swipe`, `wheel`
// and `strip`).
#pragma once

#include "kit/input.h"
#include "ui/shell/shell.h"

namespace media {

using Cx = shell::Shell::Cx;

// Wheel and trackpad over the preview: swipes drag the strip, wheel notches page.
void on_preview_scroll_wheel(shell::Shell& shell, const kit::ScrollWheelEvent& event, Cx& cx);

}  // namespace media
