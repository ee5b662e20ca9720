/*
 * Runs the rail as a small state machine fed by two message streams, the global pointer and the
 * panel's own drag events. start() builds the window, view and controller, then drain() hands each
 * message to on_mouse() or on_native_drop(). A press records a drag count and a window class; a
 * later change of that count marks a content drag, which may_open() filters before show() places
 * the panel. The rail closes at once when the pointer strays, or later through hide_later(), whose
 * timers are tied to one showing by its number.
 */
#include "ui/capture/rail.h"

#include <algorithm>
#include <cmath>

#include "kit/window.h"
#include "ui/core/app_name.h"
#include "ui/core/app_prefs.h"
#include "ui/core/prefs.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/stay_awake.h"
#include "ui/desktop/window_traits.h"
#include "ui/model/library_model.h"

namespace rail {

namespace {

using Cx = kit::Context<RailController>;

// Runs f(RailController&, Cx&) for each message of a channel, until it closes.
template <class T, class F>
void drain(channel::Receiver<T> receiver, kit::WeakEntity<RailController> weak, kit::App& app,
           F f) {
  // The task owns the receiver but holds the controller weakly, so listening does not keep the
  // controller alive.
  app.spawn([receiver = std::move(receiver), weak, f](kit::App& app) mutable -> kit::Task {
       while (auto message = co_await receiver.recv()) {
         weak.update(app, [&](RailController& rail, Cx& cx) { f(rail, std::move(*message), cx); });
       }
     })
      .detach();
}

}  // namespace

bool app_allowed(const prefs::Prefs& prefs, const std::optional<std::string>& wm_class) {
  if (!prefs.railEnabled) return false;
  // A missing class does not refuse by itself; it goes through the same exclusion and browser
  // tests under a fallback name.
  const std::string name = wm_class.value_or("");
  if (std::find(prefs.railExcluded.begin(), prefs.railExcluded.end(), name) !=
      prefs.railExcluded.end()) {
    return false;
  }
  return !prefs.railBrowsersOnly || desktop::is_browser_class(name);
}

bool modifier_ok(const prefs::Prefs& prefs, const kit::Modifiers& modifiers) {
  return !prefs.railRequireModifier || modifiers.alt;
}

std::optional<kit::Entity<RailController>> RailController::start(
    const kit::Entity<model::LibraryModel>& model, kit::App& app) {
  kit::WindowOptions options;
  options.title = core::window_title("Drop Rail");
  options.size = kPanelSize;
  options.show = false;
  options.focus = false;
  options.kind = kit::WindowKind::Panel;
  options.transparent = true;
  // Filled by the builder that open_window runs, so that the window and the controller share one
  // view.
  kit::Entity<RailView> view;
  kit::Window& window = app.open_window(options, [&](kit::Window&, kit::App& app) {
    view = app.new_entity<RailView>([&](kit::Context<RailView>&) {
      RailView v = RailView::create(model);
      v.opaque = !desktop::panels_translucent();
      return v;
    });
    return view;
  });
  auto panel = desktop::Panel::of(window, kBackdropRadius);
  if (!panel) return std::nullopt;
  auto drops = desktop::drop::install_with(window, true);
  desktop::set_reports_key(window, true);

  auto controller = app.new_entity<RailController>([&](Cx&) {
    RailController rail;
    rail.view = view;
    rail.window = &window;
    rail.panel = panel;
    return rail;
  });
  const auto weak = controller.downgrade();
  if (drops) {
    drain(std::move(*drops), weak, app,
          [](RailController& rail, desktop::drop::NativeDrop m, Cx& cx) {
            rail.on_native_drop(std::move(m), cx);
          });
  }
  drain(desktop::global_mouse(false), weak, app,
        [](RailController& rail, desktop::GlobalMouse e, Cx& cx) { rail.on_mouse(e, cx); });
  return controller;
}

void RailController::show(kit::Point at, Cx& cx) {
  kit::App& app = cx.app();
  // The view must open before its slots are counted, and place_rail needs that count, so the
  // layout can only be handed over in a second update.
  size_t n = 0;
  view.update(app, [&](RailView& v, kit::Context<RailView>& vcx) {
    v.open(vcx);
    n = v.slot_count();
  });
  const Placement placement = place_rail(at, n, visible_frame_at(desktop::screens(), at));
  frame = placement.frame;
  shown_at = at;
  view.update(app, [&](RailView& v, kit::Context<RailView>& vcx) {
    v.layout = placement.layout;
    vcx.notify();
  });
  // The layout is captured by value, so the test answers for this showing without reading the
  // view. Gaps between slots do not count as hit.
  desktop::drop::set_hit_test(*window, [layout = placement.layout](float x, float y) {
    return slot_at(layout, x, y).has_value();
  });
  // Each showing starts by refusing drops; on_native_drop allows them once the aim finds a slot.
  desktop::drop::set_accepting(*window, false);
  panel->show(frame, false);
  // Asked for only on the change from hidden to shown, to pair with the single release in hide().
  if (!shown) desktop::stay_awake(true);
  shown = true;
  ++showing;
  cx.notify();
}

void RailController::hide(Cx& cx) {
  if (!shown) return;
  shown = false;
  desktop::stay_awake(false);
  panel->hide();
  view.update(cx.app(), [](RailView& v, kit::Context<RailView>& vcx) { close_view(v, vcx); });
  cx.notify();
}

bool RailController::may_open(const kit::Modifiers& modifiers, Cx& cx) const {
  // Preferences are read afresh at each attempt, while the window class stays the one from the
  // press, whatever window the drag has since reached.
  const prefs::Prefs current = prefs::Prefs::get(core::AppPrefs(cx.app()));
  return app_allowed(current, window_class) && modifier_ok(current, modifiers);
}

void RailController::on_mouse(const desktop::GlobalMouse& event, Cx& cx) {
  using Kind = desktop::GlobalMouse::Kind;
  if (view.read(cx.app()).demo) return;
  switch (event.kind) {
    case Kind::Down:
      pressed = true;
      content_drag = false;
      suppressed = false;
      change_count = desktop::drag_change_count_at_press();
      window_class = desktop::window_class_at_press();
      start_point = event.at;
      return;
    case Kind::Dragged: {
      if (!pressed) return;
      if (!content_drag) {
        // Only a changed drag count tells a content drag from other dragging: with 41 stored at
        // the press, moves are ignored while it reads 41 and count once it reads 42.
        if (desktop::drag_change_count() == change_count) return;
        content_drag = true;
        // The opening distance is measured from here, not from the press, so the event that
        // reveals the drag has moved 0 px and cannot open the rail. From (100, 100), a move to
        // (104, 104) is 5.7 px and too short; (105, 104) is 6.4 px and enough.
        start_point = event.at;
      }
      if (shown) {
        const kit::Point inside = event.at - frame.origin;
        if (!keeps_open(view.read(cx.app()).layout, inside.x, inside.y)) {
          // Stays set until the next press, so coming back during the same drag does not reopen
          // the rail.
          suppressed = true;
          hide(cx);
        }
        return;
      }
      const kit::Point moved = event.at - start_point;
      if (!suppressed && std::hypot(moved.x, moved.y) > kOpenDistance &&
          may_open(desktop::held_modifiers(), cx)) {
        show(event.at, cx);
      }
      return;
    }
    case Kind::Up:
      pressed = false;
      content_drag = false;
      // The wait gives a drop, which arrives on the other channel, time to change the view's phase
      // before hide_after_release() looks at it.
      if (shown) hide_later(kHideAfterReleaseMs, false, cx);
      return;
    case Kind::Moved:
      return;
    case Kind::Modifiers:
      // A modifier change during a content drag opens the rail without the distance test, so
      // pressing the required key while holding still is enough.
      if (content_drag && !shown && !suppressed && may_open(event.modifiers, cx)) {
        show(desktop::mouse_location(), cx);
      }
      return;
  }
}

void RailController::on_native_drop(desktop::drop::NativeDrop message, Cx& cx) {
  kit::App& app = cx.app();
  const auto aim_at = [&](float x, float y) {
    bool hovered = false;
    view.update(app, [&](RailView& v, kit::Context<RailView>& vcx) {
      v.aim(x, y, vcx);
      hovered = v.hover.has_value();
    });
    // The answer follows the view's hover after aiming, so acceptance and the highlighted slot
    // stay in step.
    desktop::drop::set_accepting(*window, hovered);
  };
  if (const auto* over = std::get_if<desktop::drop::Over>(&message)) {
    aim_at(over->x, over->y);
  } else if (std::holds_alternative<desktop::drop::Exited>(message)) {
    // Leaving carries no position, and the hit test covers only the slots, so crossing a gap can
    // also count as leaving. Aiming again at the real pointer lets the view decide whether the
    // hover holds.
    const kit::Point inside = desktop::mouse_location() - frame.origin;
    aim_at(inside.x, inside.y);
  } else if (auto* drop = std::get_if<desktop::drop::Drop>(&message)) {
    view.update(app, [&](RailView& v, kit::Context<RailView>& vcx) {
      v.drop_payload(std::move(drop->payload), vcx);
    });
    hide_later(kHideAfterDropMs, true, cx);
  }
}

void RailController::hide_later(int ms, bool after_drop, Cx& cx) {
  // The showing's number is copied now and compared when the timer fires: a timer set during
  // showing 3 does nothing once showing 4 has begun.
  cx.spawn([ms, after_drop, of = showing](kit::WeakEntity<RailController> weak,
                                          kit::App& app) -> kit::Task {
      co_await app.timer(kit::milliseconds(ms));
      weak.update(app, [&](RailController& rail, Cx& cx) {
        if (rail.showing != of) return;
        if (after_drop) {
          hide_after_drop(rail, cx);
        } else {
          hide_after_release(rail, cx);
        }
      });
    }).detach();
}

void hide_after_drop(RailController& rail, Cx& cx) {
  rail.hide(cx);
}

void hide_after_release(RailController& rail, Cx& cx) {
  // After a drop, the 220 ms release timer may fire before the 340 ms drop timer; this check
  // leaves the closing to the later one.
  if (std::holds_alternative<Dropped>(rail.view.read(cx.app()).phase)) return;
  rail.hide(cx);
}

}  // namespace rail
