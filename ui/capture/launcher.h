// The launcher panel: the launcher reached from anywhere on the desktop by its hot key or the
// status menu, a floating panel window whose root view is a `LauncherView`. It opens on the
// screen under the pointer, centred and 18 % of the visible height below the top, grows and
// shrinks with its results while its top edge stays put, and closes when the view asks or
// when a result is to be shown in a library window. Kept as an application global; at most
// one panel exists. Rectangles are kit's screen coordinates (logical px, y down).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/entity.h"
#include "kit/geometry.h"
#include "ui/capture/launcher_view.h"
#include "ui/desktop/screens.h"

namespace launcher {

// The panel's width: the card and its margin on both sides.
inline constexpr float kPanelWidth = kCardWidth + 2 * kPanelMargin;
// The size the window is made with, before it is placed.
inline constexpr float kPanelInitialHeight = 400;
// The panel's top edge lies this fraction of the visible height below the visible top.
inline constexpr float kPanelTopFraction = 0.18f;
// Height changes smaller than this leave the frame alone.
inline constexpr float kFitTolerance = 0.5f;

struct LauncherPanel {
  std::optional<kit::WindowId> window;  // none while closed
  std::vector<kit::Subscription> subscriptions;

  // Opens the panel when it is closed (and a library is open), closes it when it is open.
  static void toggle(kit::App& app);
  // True when a panel was open and is now closed.
  static bool close(kit::App& app);
  // Puts the text into the open panel's query; nothing when closed.
  static void set_query(const std::string& text, kit::App& app);
  static bool is_open(const kit::App& app);
  // The open panel's view.
  static std::optional<kit::Entity<LauncherView>> view(const kit::App& app);
};

// The panel's frame for a card `card_height` high: on the first screen whose frame holds the
// pointer (edges included; else the first screen), centred in its visible frame, its top
// 18 % of the visible height below the visible top. Nothing without screens.
std::optional<kit::Bounds> panel_frame(const std::vector<desktop::ScreenFrames>& screens,
                                       kit::Point pointer, float card_height);
// The frame grown or shrunk to a card `card_height` high with its top edge kept; nothing when
// the height would change by no more than half a px.
std::optional<kit::Bounds> fitted_frame(const kit::Bounds& frame, float card_height);

}  // namespace launcher
