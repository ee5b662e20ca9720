/*
 * Runs the one floating launcher window, whose id and subscriptions sit in the `LauncherPanel`
 * application global. `toggle` makes the window hidden, ties the view's events and changes to it,
 * places it and only then records it in the global. From there a change in the view leads to
 * `fit_panel`, and a launcher event to `on_launcher_event`, which closes the panel before it
 * reveals a target. The frame arithmetic stands apart in `panel_frame` and `fitted_frame`, which
 * work on plain values and need no window.
 */
#include "ui/capture/launcher.h"

#include <cmath>
#include <utility>

#include "kit/window.h"
#include "ui/core/app_name.h"
#include "ui/core/demo_value.h"
#include "ui/core/reveal.h"
#include "ui/desktop/panel.h"
#include "ui/desktop/stay_awake.h"

namespace launcher {

namespace {

constexpr float kCardCornerRadius = 20;

LauncherPanel* panel_global(const kit::App& app) { return app.try_global<LauncherPanel>(); }

// Null both when no panel is recorded and when the recorded id no longer names a window, so
// callers need one check for the two cases.
kit::Window* panel_window(const kit::App& app) {
  const LauncherPanel* panel = panel_global(app);
  return panel && panel->window ? app.window(*panel->window) : nullptr;
}

std::optional<desktop::Panel> as_panel(kit::Window& window) {
  return desktop::Panel::of(
      window, kCardCornerRadius,
      desktop::PanelInsets{kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin});
}

// Without a root view the height is that of a bare card with the empty block, so a frame can still
// be computed.
float card_height(kit::Window& window, const kit::App& app) {
  const auto view = window.root<LauncherView>();
  return view ? view->read(app).height(app) : kBareCardHeight + kEmptyBlockHeight;
}

// Places and shows a new panel, and focuses its query field.
void place_panel(kit::Window& window, kit::App& app) {
  // Without screens there is no frame and the panel is not shown, but the query field is focused
  // all the same.
  const auto frame =
      panel_frame(desktop::screens(), desktop::mouse_location(), card_height(window, app));
  if (frame) {
    if (auto panel = as_panel(window)) panel->show(*frame, !core::demo_value().has_value());
  }
  if (const auto view = window.root<LauncherView>()) view->read(app).input().read(app).focus(window);
}

// Follows the view's height, keeping the top edge. Until its deferred show has run the window
// still stands where it was made: a panel not shown yet (a query put in right after opening)
// is placed again, at its new height, after that show.
void fit_panel(kit::Window& window, kit::App& app) {
  auto panel = as_panel(window);
  if (!panel) return;
  const float height = card_height(window, app);
  if (!window.is_visible()) {
    if (auto frame = panel_frame(desktop::screens(), desktop::mouse_location(), height)) {
      panel->set_frame(*frame);
    }
    return;
  }
  // `fitted_frame` gives nothing for a height within the tolerance, so view changes that leave the
  // height alone do not touch the window.
  if (auto frame = fitted_frame(window.frame(), height)) panel->set_frame(*frame);
}

// Shows an item or a collection in a library window, opening one when none is.
void reveal(const core::RevealTarget& target, kit::App& app) {
  const auto windows = app.global<core::LibraryWindows>();
  kit::Window& window = windows.show(app);
  windows.reveal(window, target, app);
  window.refresh();
}

void on_launcher_event(const LauncherEvent& event, kit::App& app) {
  // Closing comes first for every event; one that is neither of the two kinds below does nothing
  // more.
  LauncherPanel::close(app);
  if (const auto* open = std::get_if<LauncherEvent::Open>(&event.value)) {
    reveal(core::RevealTarget{core::RevealTarget::Item{open->id}}, app);
  } else if (const auto* collection = std::get_if<LauncherEvent::OpenCollection>(&event.value)) {
    reveal(core::RevealTarget{core::RevealTarget::Collection{collection->id}}, app);
  }
}

void remove_panel_window(kit::Window& window) { window.close(); }

}  // namespace

std::optional<kit::Bounds> panel_frame(const std::vector<desktop::ScreenFrames>& screens,
                                       kit::Point pointer, float card_height) {
  if (screens.empty()) return std::nullopt;
  // The first screen is the fallback for a pointer outside all frames. As edges count as inside, a
  // pointer on an edge shared by two screens goes to the one listed first.
  const desktop::ScreenFrames* chosen = &screens.front();
  for (const desktop::ScreenFrames& s : screens) {
    const kit::Bounds& f = s.frame;
    if (f.left() <= pointer.x && pointer.x <= f.right() && f.top() <= pointer.y &&
        pointer.y <= f.bottom()) {
      chosen = &s;
      break;
    }
  }
  const kit::Bounds& v = chosen->visible;
  // With a visible frame 875 high whose top is at 25, the panel's top is 25 + 0.18 × 875 = 182.5.
  // The margin is added above and below because the window is larger than the card it draws.
  return kit::bounds(v.left() + (v.size.width - kPanelWidth) / 2,
                     v.top() + kPanelTopFraction * v.size.height, kPanelWidth,
                     card_height + 2 * kPanelMargin);
}

std::optional<kit::Bounds> fitted_frame(const kit::Bounds& frame, float card_height) {
  const float target = card_height + 2 * kPanelMargin;
  // A frame 400 high is kept for a target of 400.5, as the difference equals the tolerance, and
  // replaced for a target of 401.
  if (std::abs(frame.size.height - target) <= kFitTolerance) return std::nullopt;
  return kit::bounds(frame.left(), frame.top(), frame.size.width, target);
}

void LauncherPanel::toggle(kit::App& app) {
  if (panel_window(app)) {
    close(app);
    return;
  }
  const auto* handle = app.try_global<model::LibraryHandle>();
  if (!handle) return;
  const kit::Entity<model::LibraryModel> model = handle->model;

  kit::WindowOptions options;
  options.title = core::window_title("Launcher");
  options.kind = kit::WindowKind::Panel;
  options.size = {kPanelWidth, kPanelInitialHeight};
  options.position = kit::Point{0, 0};
  // The window stays hidden at a provisional position and size until `place_panel` has computed
  // its frame.
  options.show = false;
  options.focus = true;
  options.transparent = true;
  std::vector<kit::Subscription> subscriptions;
  // The callback fills the local `subscriptions` by reference, so it has to run before the vector
  // is moved into the global below.
  kit::Window& window = app.open_window(options, [&](kit::Window& w, kit::App& app) {
    auto view = new_launcher_view(app, model, true, w);
    subscriptions.push_back(app.subscribe<LauncherEvent, LauncherView>(
        view, [](const kit::Entity<LauncherView>&, const LauncherEvent& event, kit::App& app) {
          on_launcher_event(event, app);
        }));
    // The observer holds the window's id rather than a reference, so a notification that arrives
    // after the window is gone finds null and does nothing.
    subscriptions.push_back(
        app.observe<LauncherView>(view, [id = w.id()](const kit::Entity<LauncherView>&, kit::App& app) {
          if (kit::Window* window = app.window(id)) fit_panel(*window, app);
        }));
    return view;
  });
  place_panel(window, app);
  desktop::stay_awake(true);
  app.set_global(LauncherPanel{window.id(), std::move(subscriptions)});
}

bool LauncherPanel::close(kit::App& app) {
  LauncherPanel* panel = panel_global(app);
  if (!panel || !panel->window) return false;
  // The id is copied out because `set_global` below replaces the panel that `panel` points to.
  const kit::WindowId id = *panel->window;
  // The subscriptions end on a later turn: this may run inside one of them.
  auto ended = std::make_shared<std::vector<kit::Subscription>>(std::move(panel->subscriptions));
  // The global is emptied before the window is removed, so a nested call to `close` finds no panel
  // and returns false.
  app.set_global(LauncherPanel{});
  // When the window is already gone nothing is deferred, and the subscriptions end with `ended` as
  // this function returns.
  if (kit::Window* window = app.window(id)) {
    window->defer([ended](kit::Window&, kit::App&) { ended->clear(); });
    remove_panel_window(*window);
  }
  desktop::stay_awake(false);
  return true;
}

void LauncherPanel::set_query(const std::string& text, kit::App& app) {
  if (auto view = LauncherPanel::view(app)) {
    view->update(app, [&](LauncherView& v, LauncherContext& cx) { v.set_query(text, cx); });
  }
}

bool LauncherPanel::is_open(const kit::App& app) {
  const LauncherPanel* panel = panel_global(app);
  return panel && panel->window.has_value();
}

std::optional<kit::Entity<LauncherView>> LauncherPanel::view(const kit::App& app) {
  kit::Window* window = panel_window(app);
  if (!window) return std::nullopt;
  return window->root<LauncherView>();
}

}  // namespace launcher
