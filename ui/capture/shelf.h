// The shelf: a floating panel at the right edge of the screen listing the Downloads folder, the
// Inbox and the collections, taking drops from other applications and letting things be dragged
// out. The controller owns the panel window and its view (shelf_view.h); it decides when the
// panel comes (hot key, status menu, a push against the right screen edge) and goes (hot key,
// auto-hide, the view's requests), places it, and routes the window's drops and the global
// pointer watch. Geometry in kit's screen coordinates (logical px, y down). One per process,
// kept as an application global; main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/executor.h"
#include "ui/capture/shelf_edge.h"
#include "ui/capture/shelf_view.h"
#include "ui/desktop/drop_target.h"
#include "ui/desktop/global_mouse.h"
#include "ui/desktop/panel.h"

namespace model {
class LibraryModel;
}

namespace shelf {

class ShelfController {
 public:
  using Cx = kit::Context<ShelfController>;

  // Opens the (hidden) panel window and wires its drops, its view and the global pointer
  // watch; nothing when the window cannot be had.
  static std::optional<kit::Entity<ShelfController>> start(
      const kit::Entity<model::LibraryModel>& model, kit::App& app);

  bool shown() const { return shown_; }
  bool focused() const { return focused_; }
  const kit::Entity<ShelfView>& view() const { return view_; }
  kit::Window& window() const { return *window_; }
  // The frame the panel was last given.
  const kit::Bounds& frame() const { return frame_; }

  // Places the shelf on the screen under the pointer and brings it up, with the keys on its
  // search when asked; restarts the auto-hide poll.
  void show(bool focus_search, Cx& cx);
  // Takes the shown shelf down; its page and search stay for the next showing.
  void hide(Cx& cx);
  // Places the shown shelf again after its content changed height.
  void fit(Cx& cx);
  // Demo states: "inbox" or "downloads" (any case), or a live collection of exactly that name.
  void open_named(const std::string& name, Cx& cx);
  // The right-edge trigger, for each event of the global pointer watch.
  void on_mouse(const desktop::GlobalMouse& event, Cx& cx);
  // A drag from another application over or onto the panel.
  void on_native_drop(desktop::drop::NativeDrop message, Cx& cx);
  // One auto-hide poll; false once polling is to stop.
  bool auto_hide_tick(Cx& cx);

 private:
  void on_event(const ShelfEvent& event, Cx& cx);
  void start_auto_hide(Cx& cx);
  std::vector<desktop::ScreenFrames> screens(kit::App& app) const;

  EdgeTrigger edge_;
  AutoHide outside_;
  kit::Task auto_hide_;
  kit::Entity<ShelfView> view_;
  kit::Window* window_ = nullptr;
  std::optional<desktop::Panel> panel_;
  kit::Bounds frame_;
  std::vector<kit::Subscription> subscriptions_;
  bool shown_ = false;
  bool focused_ = false;
};

}  // namespace shelf
