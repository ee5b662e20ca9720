// The library window's geometry: the sizes of its header, sidebar, info panel and content card,
// and the workspace left between them. Logical pixels.
#pragma once

#include "kit/geometry.h"

namespace shell {

inline constexpr float kSidebarWidth = 196;
inline constexpr float kSidebarRowHeight = 30;
inline constexpr float kInfoWidth = 300;
// The padding around the content card, on every side.
inline constexpr float kContentInset = 4;
inline constexpr float kContentRadius = 11;
// The pills that float over the content card (the notice, the bulk bar) keep this far from its
// sides.
inline constexpr float kFloatingSideRoom = 8;
// The workspace is never narrower or lower than this.
inline constexpr float kMinWorkspace = 200;
// The info panel stays drawn this long after it was hidden, so its slide can finish.
inline constexpr double kInfoHideTimerMs = 240;
// The preview's presence slide wakes the window once more after this long.
inline constexpr double kPreviewOpenTimerMs = 200;

// The workspace of a window of `window` size (header included) with the panels shown or not.
kit::Size workspace_size_for(kit::Size window, float header_height, bool sidebar, bool info);

}  // namespace shell
