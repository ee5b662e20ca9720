// The drop rail's controller: opens a rail of drop targets around the pointer when a drag of
// content starts in another application, places its panel on the screen, hands the panel's
// drag messages to the rail view and hides the panel after a drop, after the release, or when
// the pointer leaves the rail. Screen points are kit's (logical px, origin at the primary
// screen's top-left, y down); the panel window is made once and kept for the process. Main
// thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/app.h"
#include "kit/geometry.h"
#include "ui/capture/rail_view.h"
#include "ui/desktop/drop_target.h"
#include "ui/desktop/global_mouse.h"
#include "ui/desktop/panel.h"

namespace model {
class LibraryModel;
}
namespace prefs {
struct Prefs;
}

namespace rail {

// The panel window's size before the first showing lays it out.
inline constexpr kit::Size kPanelSize{300, 396};
// How far a content drag moves before the rail opens, in px.
inline constexpr float kOpenDistance = 6;
// After a release over nothing, and after a drop, the rail hides this much later.
inline constexpr int kHideAfterReleaseMs = 220;
inline constexpr int kHideAfterDropMs = 340;

struct RailController {
  kit::Entity<RailView> view;
  kit::Window* window = nullptr;
  std::optional<desktop::Panel> panel;
  std::optional<std::string> window_class;  // the pressed window's class at the last press
  int64_t change_count = 0;                 // the drag count at the last press
  kit::Point start_point;  // the last press, then where the content drag was seen
  kit::Point shown_at;     // the pointer where the rail last opened
  kit::Bounds frame;       // the panel as last shown, in screen coordinates
  bool pressed = false;
  bool content_drag = false;
  bool suppressed = false;  // closed because the pointer left it: stays closed until a press
  bool shown = false;
  // Counts showings, so that a timer of an earlier showing leaves a later one alone.
  uint64_t showing = 0;

  // Opens the panel window and starts listening to the pointer and to the panel's drags;
  // nothing when the window cannot be made.
  static std::optional<kit::Entity<RailController>> start(
      const kit::Entity<model::LibraryModel>& model, kit::App& app);

  // Lays the rail out around a screen point and shows it without taking the focus.
  void show(kit::Point at, kit::Context<RailController>& cx);
  // Hides the rail when shown.
  void hide(kit::Context<RailController>& cx);
  // The trigger rule: a press, a drag of content beyond 6 px (or a modifier change during it)
  // with the filters passed opens the rail; leaving the rail closes it for the rest of the drag.
  void on_mouse(const desktop::GlobalMouse& event, kit::Context<RailController>& cx);
  // Aims the view and answers the drag; files a drop and hides 340 ms later.
  void on_native_drop(desktop::drop::NativeDrop message, kit::Context<RailController>& cx);

 private:
  bool may_open(const kit::Modifiers& modifiers, kit::Context<RailController>& cx) const;
  void hide_later(int ms, bool after_drop, kit::Context<RailController>& cx);
};

// May the rail open over the application whose window class was active at the press.
bool app_allowed(const prefs::Prefs& prefs, const std::optional<std::string>& wm_class);
// Is the modifier rule met with these modifiers held (Alt when a modifier is required).
bool modifier_ok(const prefs::Prefs& prefs, const kit::Modifiers& modifiers);

void hide_after_drop(RailController& rail, kit::Context<RailController>& cx);
// Hides unless the rail shows a drop: the drop's own timer ends its fade-out.
void hide_after_release(RailController& rail, kit::Context<RailController>& cx);

}  // namespace rail
