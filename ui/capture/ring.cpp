/*
 * Opens a drop panel near the pointer while content is being dragged and takes it away after a
 * release or a drop. The global mouse stream runs the gesture: a press resets its state, a changed
 * drag count marks it as a content drag, and enough travel or a change of modifier keys shows the
 * panel if the preferences allow. From then on the window's drop messages steer the view's hover
 * and hand it the payload. Timed hides carry the number of the showing they were made for, so a
 * late one leaves a newer showing alone.
 */
#include "ui/capture/ring.h"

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

namespace ring {

namespace {

using Cx = kit::Context<RingController>;

// Runs f(RingController&, Cx&) for each message of a channel, until it closes.
template <class T, class F>
void drain(channel::Receiver<T> receiver, kit::WeakEntity<RingController> weak, kit::App& app,
           F f) {
  app.spawn([receiver = std::move(receiver), weak, f](kit::App& app) mutable -> kit::Task {
       while (auto message = co_await receiver.recv()) {
         // The task holds a weak handle, so listening does not keep the controller alive. The
         // message is moved out, which lets f pass its payload on.
         weak.update(app, [&](RingController& ring, Cx& cx) { f(ring, std::move(*message), cx); });
       }
     })
      .detach();
}

}  // namespace

// The exclusion list is checked before the browser limit, so an excluded browser stays refused. A
// window without a class still goes through both checks.
bool app_allowed(const prefs::Prefs& prefs, const std::optional<std::string>& wm_class) {
  if (!prefs.ringEnabled) return false;
  const std::string name = wm_class.value_or("");
  if (std::find(prefs.ringExcluded.begin(), prefs.ringExcluded.end(), name) !=
      prefs.ringExcluded.end()) {
    return false;
  }
  return !prefs.ringBrowsersOnly || desktop::is_browser_class(name);
}

// Alt has to be among the held keys when the preference asks for a modifier; other keys held with
// it do not matter.
bool modifier_ok(const prefs::Prefs& prefs, const kit::Modifiers& modifiers) {
  return !prefs.ringRequireModifier || modifiers.alt;
}

std::optional<kit::Entity<RingController>> RingController::start(
    const kit::Entity<model::LibraryModel>& model, kit::App& app) {
  kit::WindowOptions options;
  options.title = lib::window_title("Drop Rail");
  options.size = kPanelSize;
  options.show = false;
  options.focus = false;
  options.kind = kit::WindowKind::Panel;
  options.transparent = true;
  // Filled by the window's build callback and used by the controller below, so the callback has to
  // have run by the time open_window returns.
  kit::Entity<RingView> view;
  kit::Window& window = app.open_window(options, [&](kit::Window&, kit::App& app) {
    view = app.new_entity<RingView>([&](kit::Context<RingView>&) {
      RingView v = RingView::create(model);
      v.opaque = !desktop::panels_translucent();
      return v;
    });
    return view;
  });
  auto panel = desktop::Panel::of(window, kBackdropRadius);
  if (!panel) return std::nullopt;
  auto drops = desktop::drop::install_with(window, true);
  desktop::set_reports_key(window, true);

  auto controller = app.new_entity<RingController>([&](Cx&) {
    RingController ring;
    ring.view = view;
    // A borrowed pointer, used in show and in the drop handling: the window has to outlive the
    // controller.
    ring.window = &window;
    ring.panel = panel;
    return ring;
  });
  const auto weak = controller.downgrade();
  if (drops) {
    drain(std::move(*drops), weak, app,
          [](RingController& ring, desktop::drop::NativeDrop m, Cx& cx) {
            ring.on_native_drop(std::move(m), cx);
          });
  }
  drain(desktop::global_mouse(false), weak, app,
        [](RingController& ring, desktop::GlobalMouse e, Cx& cx) { ring.on_mouse(e, cx); });
  return controller;
}

void RingController::show(kit::Point at, Cx& cx) {
  kit::App& app = cx.app();
  size_t n = 0;
  // The view opens before anything is placed, because opening reads the slots again and their
  // number decides the placement.
  view.update(app, [&](RingView& v, kit::Context<RingView>& vcx) {
    v.open(vcx);
    n = v.slot_count();
  });
  const Placement placement = place_ring(at, n, visible_frame_at(desktop::screens(), at));
  frame = placement.frame;
  shown_at = at;
  view.update(app, [&](RingView& v, kit::Context<RingView>& vcx) {
    v.layout = placement.layout;
    vcx.notify();
  });
  // The hit test holds its own copy of the layout, so it has to be set again for each showing.
  desktop::drop::set_hit_test(*window, [layout = placement.layout](float x, float y) {
    return slot_at(layout, x, y).has_value();
  });
  // Nothing is hovered yet; aiming at a slot turns acceptance on.
  desktop::drop::set_accepting(*window, false);
  panel->show(frame, false);
  // Asked for only on the way from hidden to shown, to pair with the one release in hide.
  if (!shown) desktop::stay_awake(true);
  shown = true;
  // Goes up even if the panel was already shown, so that hides scheduled earlier no longer match.
  ++showing;
  cx.notify();
}

void RingController::hide(Cx& cx) {
  if (!shown) return;
  shown = false;
  desktop::stay_awake(false);
  panel->hide();
  view.update(cx.app(), [](RingView& v, kit::Context<RingView>& vcx) { close_view(v, vcx); });
  cx.notify();
}

bool RingController::may_open(const kit::Modifiers& modifiers, Cx& cx) const {
  const prefs::Prefs current = prefs::Prefs::get(lib::AppPrefs(cx.app()));
  return app_allowed(current, window_class) && modifier_ok(current, modifiers);
}

void RingController::on_mouse(const desktop::GlobalMouse& event, Cx& cx) {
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
        // An unchanged count means this press has not been seen to pick up content. For example, a
        // press records 7: drags that still read 7 are ignored, and the first that reads 8 starts
        // the content drag.
        if (desktop::drag_change_count() == change_count) return;
        content_drag = true;
        // Travel is measured from where the content drag was noticed, not from the press.
        start_point = event.at;
      }
      if (shown) {
        const kit::Point inside = event.at - frame.origin;
        if (!keeps_open(view.read(cx.app()).layout, inside.x, inside.y)) {
          // Without this the next drag event, already past the opening distance, would bring the
          // panel straight back. The next press clears it.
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
      if (shown) hide_later(kHideAfterReleaseMs, false, cx);
      return;
    case Kind::Moved:
      return;
    case Kind::Modifiers:
      // A key pressed in mid-drag can open the panel without the distance test, judged by the
      // event's modifiers.
      if (content_drag && !shown && !suppressed && may_open(event.modifiers, cx)) {
        show(desktop::mouse_location(), cx);
      }
      return;
  }
}

void RingController::on_native_drop(desktop::drop::NativeDrop message, Cx& cx) {
  kit::App& app = cx.app();
  const auto aim_at = [&](float x, float y) {
    bool hovered = false;
    view.update(app, [&](RingView& v, kit::Context<RingView>& vcx) {
      v.aim(x, y, vcx);
      hovered = v.hover.has_value();
    });
    // Acceptance follows the hover, so the window takes a drop over a slot and refuses it in the
    // gaps.
    desktop::drop::set_accepting(*window, hovered);
  };
  if (const auto* over = std::get_if<desktop::drop::Over>(&message)) {
    aim_at(over->x, over->y);
  } else if (std::holds_alternative<desktop::drop::Exited>(message)) {
    // The pointer's current place is aimed at instead of clearing the hover outright.
    const kit::Point inside = desktop::mouse_location() - frame.origin;
    aim_at(inside.x, inside.y);
  } else if (auto* drop = std::get_if<desktop::drop::Drop>(&message)) {
    view.update(app, [&](RingView& v, kit::Context<RingView>& vcx) {
      v.drop_payload(std::move(drop->payload), vcx);
    });
    // Scheduled even if no slot was hovered and the payload went nowhere, so the panel still
    // closes.
    hide_later(kHideAfterDropMs, true, cx);
  }
}

void RingController::hide_later(int ms, bool after_drop, Cx& cx) {
  cx.spawn([ms, after_drop, of = showing](kit::WeakEntity<RingController> weak,
                                          kit::App& app) -> kit::Task {
      co_await app.timer(kit::milliseconds(ms));
      weak.update(app, [&](RingController& ring, Cx& cx) {
        // A hide made during showing 3 finds 4 here if the panel was opened again meanwhile, and
        // does nothing.
        if (ring.showing != of) return;
        if (after_drop) {
          hide_after_drop(ring, cx);
        } else {
          hide_after_release(ring, cx);
        }
      });
    })
      .detach();
}

void hide_after_drop(RingController& ring, Cx& cx) {
  ring.hide(cx);
}

void hide_after_release(RingController& ring, Cx& cx) {
  // After a drop the closing belongs to hide_after_drop; hiding here could cut the dropped state
  // short.
  if (std::holds_alternative<Dropped>(ring.view.read(cx.app()).phase)) return;
  ring.hide(cx);
}

}  // namespace ring
