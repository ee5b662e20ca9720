/*
 * Draws a scroll handle's thumbs and turns presses on them into offsets. One StateSlot is shared
 * by the custom element and its track children: request_layout fills it with the state the window
 * keeps, prepaint then places the thumbs and sets the opacity, and paint draws from both. The
 * listeners only change the state or the handle and ask for a refresh, so their effect shows when
 * the next frame reads it back.
 */
#include "kit/scrollbar.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "kit/app.h"
#include "kit/paint.h"
#include "kit/window.h"

namespace kit {
namespace {

// The values index the per-axis arrays, and `1 - axis` gives the other axis.
enum Axis : int { kVertical = 0, kHorizontal = 1 };

// Where one axis's thumb was in the last frame, in window coordinates.
struct Thumb {
  bool active = false;  // the box scrolls on this axis
  Bounds track;
  float travel_start = 0;  // the lowest start of the thumb along the axis
  float travel = 0;        // how far the thumb's start can move
  float start = 0;
  float length = 0;
};

struct Drag {
  int axis;
  float grab;  // the pointer's distance from the thumb's start when pressed
};

// Outlives the elements, which are rebuilt: what one frame measures here, the listeners test
// presses against.
struct ScrollbarState {
  Thumb thumbs[2];
  bool hovered[2] = {false, false};
  std::optional<Drag> drag;
  std::optional<Point> seen_offset;
  std::optional<Instant> shown_at;  // the last scroll, hover or drag
  bool timer_armed = false;
  float opacity = 0;
};

// Filled when the bar's element resolves; the track listeners of the same frame read it.
struct StateSlot {
  std::shared_ptr<ScrollbarState> state;
};

float along(int axis, Point p) {
  return axis == kVertical ? p.y : p.x;
}

// A drag outranks hovering, so the thumb keeps its dragged look when the pointer slips off the
// track.
const ThumbLook& look_of(const ScrollbarState& st, const ScrollbarStyle& style, int axis) {
  if (st.drag && st.drag->axis == axis) return style.dragged;
  return st.hovered[axis] ? style.hovered : style.idle;
}

// Moves the offset so that the thumb's start follows the pointer.
void drag_to(const ScrollbarState& st, ScrollHandle& handle, Point pointer) {
  const Thumb& t = st.thumbs[st.drag->axis];
  // A thumb that fills its room cannot move, and the division below needs a positive travel.
  if (t.travel <= 0) return;
  float fraction = std::clamp(
      (along(st.drag->axis, pointer) - st.drag->grab - t.travel_start) / t.travel, 0.f, 1.f);
  Point offset = handle.offset();
  Point max = handle.max_offset();
  if (st.drag->axis == kVertical) {
    offset.y = -fraction * max.y;
  } else {
    offset.x = -fraction * max.x;
  }
  handle.set_offset(offset);
}

// The strip along the right edge (vertical) or the bottom edge (horizontal), short of `corner`.
Bounds track_bounds(int axis, const Bounds& box, float width, float corner) {
  if (axis == kVertical) {
    return {{box.right() - width, box.top()}, {width, std::max(0.f, box.size.height - corner)}};
  }
  return {{box.left(), box.bottom() - width}, {std::max(0.f, box.size.width - corner), width}};
}

// Sizes the thumb to the share of the content in view and places it by the scrolled amount.
void fit_thumb(Thumb& t, int axis, float inset, float min_length, float content, float max,
               float scrolled) {
  float start = axis == kVertical ? t.track.top() : t.track.left();
  float room =
      std::max(0.f, (axis == kVertical ? t.track.size.height : t.track.size.width) - 2 * inset);
  float view = std::max(0.f, content - max);
  float length = content > 0 ? room * view / content : room;
  // The lower bound is cut to the room, because std::clamp needs its bounds in order even on a
  // track shorter than the minimum length.
  t.length = std::clamp(length, std::min(min_length, room), room);
  t.travel_start = start + inset;
  t.travel = room - t.length;
  // Clamped because an offset set since the last layout may still lie out of range.
  t.start = t.travel_start + t.travel * std::clamp(scrolled / max, 0.f, 1.f);
}

class ScrollbarElement : public CustomElement {
 public:
  ScrollbarElement(ScrollHandle handle, ScrollbarOptions options, std::shared_ptr<StateSlot> slot)
      : handle_(std::move(handle)), options_(options), slot_(std::move(slot)) {}

  void request_layout(Style&, Window& window, App&) override {
    slot_->state = window.element_state<ScrollbarState>();
  }

  void prepaint(const Bounds& bounds, Window& window, App& app) override {
    ScrollbarState& st = *slot_->state;
    place_thumbs(bounds, st);
    update_visibility(window, app, st);
    // Heard every frame: the press that starts a drag may come before the next frame.
    listen_to_drag(window);
  }

  void paint(const Bounds&, Window&, App&, Painter& painter,
             const std::function<void()>& paint_children) override {
    paint_children();
    const ScrollbarState& st = *slot_->state;
    if (st.opacity <= 0) return;
    for (int axis : {kVertical, kHorizontal}) {
      const Thumb& t = st.thumbs[axis];
      if (!t.active) continue;
      const ThumbLook& look = look_of(st, options_.style, axis);
      // The thumb is measured back from the track's outer edge: with the right edge at 300, inset
      // 2 and width 5, it covers x from 293 to 298.
      Bounds rect =
          axis == kVertical
              ? Bounds{{t.track.right() - look.inset - look.width, t.start}, {look.width, t.length}}
              : Bounds{{t.start, t.track.bottom() - look.inset - look.width},
                       {t.length, look.width}};
      painter.fill(rect, look.color.opacity(st.opacity), Corners<float>::all(look.radius));
    }
  }

 private:
  bool shows(int axis) const {
    return options_.axes == ScrollbarAxes::Both ||
           (axis == kVertical) == (options_.axes == ScrollbarAxes::Vertical);
  }

  void place_thumbs(const Bounds& bounds, ScrollbarState& st) const {
    Point max = handle_.max_offset();
    // Both axes are settled before the loop, as each track's length depends on whether the other
    // is active.
    bool active[2] = {shows(kVertical) && max.y > 0, shows(kHorizontal) && max.x > 0};
    for (int axis : {kVertical, kHorizontal}) {
      Thumb& t = st.thumbs[axis];
      t.active = active[axis];
      if (!t.active) continue;
      // The tracks leave each other the corner they would share.
      float corner = active[1 - axis] ? options_.style.track_width : 0;
      t.track = track_bounds(axis, bounds, options_.style.track_width, corner);
      bool v = axis == kVertical;
      fit_thumb(t, axis, look_of(st, options_.style, axis).inset, options_.style.min_thumb_length,
                v ? handle_.content_size().height : handle_.content_size().width, v ? max.y : max.x,
                -(v ? handle_.offset().y : handle_.offset().x));
    }
  }

  void update_visibility(Window& window, App& app, ScrollbarState& st) const {
    Instant now = window.frame_time();
    Point offset = handle_.offset();
    // The first frame has no earlier offset to compare, so a bar that appears over an already
    // scrolled box does not show itself for that.
    if (st.seen_offset && *st.seen_offset != offset) st.shown_at = now;
    st.seen_offset = offset;
    // Renewed in each frame drawn meanwhile, so the linger counts from the end of the hover or
    // drag.
    if (st.drag || st.hovered[kVertical] || st.hovered[kHorizontal]) st.shown_at = now;
    if (options_.visibility == ScrollbarVisibility::Always) {
      st.opacity = 1;
      return;
    }
    if (!st.shown_at) {
      st.opacity = 0;
      return;
    }
    Duration since = std::max(Duration::zero(), now - *st.shown_at);
    Duration linger = kScrollbarLinger, fade = kScrollbarFadeOut;
    if (since < linger) {
      st.opacity = 1;
      refresh_later(window, app, st, linger - since);
    } else if (!app.reduce_motion() && since < linger + fade) {
      // Falls linearly: 1050 ms after the last activity, with a linger of 1000 and a fade of 200,
      // it is 1 - 50 / 200 = 0.75. Each fading frame requests the next one.
      st.opacity =
          1.f - static_cast<float>(to_milliseconds(since - linger) / to_milliseconds(fade));
      window.request_animation_frame();
    } else {
      st.opacity = 0;
    }
  }

  // Asks for a frame when the bar may start to fade, without drawing frames meanwhile.
  void refresh_later(Window& window, App& app, ScrollbarState& st, Duration after) const {
    // One timer at a time is enough: if a scroll at 900 ms renews the linger, the timer set for
    // 1000 ms still fires, and its frame finds 900 ms left and arms another.
    if (st.timer_armed) return;
    st.timer_armed = true;
    // The pending timer must not keep the state alive, and the window is looked up by id because
    // it may be gone by then.
    std::weak_ptr<ScrollbarState> weak = slot_->state;
    WindowId id = window.id();
    app.timer(after).then([weak, id, &app](const Unit&) {
      auto state = weak.lock();
      if (!state) return;
      // Cleared before the refresh, so that the coming frame can arm a new timer.
      state->timer_armed = false;
      if (Window* w = app.window(id)) w->refresh();
    });
  }

  void listen_to_drag(Window& window) const {
    // Registered on the window rather than on a track, so that a drag can go on beyond the narrow
    // strip. The captured handle is a copy that shares its offset with the scrolling box.
    window.on_mouse_move(
        [slot = slot_, handle = handle_](const MouseMoveEvent& e, Window& w, App&) mutable {
          ScrollbarState& st = *slot->state;
          if (!st.drag) return;
          if (!e.dragging()) {
            st.drag.reset();  // released where nobody saw it
          } else {
            drag_to(st, handle, e.position);
          }
          w.refresh();
        });
  }

  ScrollHandle handle_;
  ScrollbarOptions options_;
  std::shared_ptr<StateSlot> slot_;
};

Element track(int axis, const ScrollbarStyle& style, const std::shared_ptr<StateSlot>& slot) {
  Element t = div().absolute().bottom(0).right(0);
  if (axis == kVertical) {
    t.top(0).w(style.track_width);
  } else {
    t.left(0).h(style.track_width);
  }
  // Used for releases both inside and outside the track, since a drag often ends away from it.
  auto end_drag = [slot](const MouseUpEvent&, Window& w, App&) {
    if (!slot->state || !slot->state->drag) return;
    slot->state->drag.reset();
    w.refresh();
  };
  t.on_hover([slot, axis](bool hovered, Window& w, App&) {
     if (!slot->state) return;
     slot->state->hovered[axis] = hovered;
     w.refresh();
   })
      .on_mouse_down(MouseButton::Left,
                     [slot, axis](const MouseDownEvent& e, Window& w, App&) {
                       if (!slot->state) return;
                       ScrollbarState& st = *slot->state;
                       const Thumb& t = st.thumbs[axis];
                       // With nothing to scroll on this axis, the press is left to the content
                       // underneath.
                       if (!t.active) return;
                       float at = along(axis, e.position);
                       // Only the position along the axis counts, so a press beside the thumb but
                       // within the strip still grabs it.
                       if (at >= t.start && at <= t.start + t.length) {
                         // Keeping the distance from the thumb's start stops the thumb from
                         // jumping to the pointer on the first move.
                         st.drag = Drag{axis, at - t.start};
                         w.refresh();
                       }
                       w.stop_propagation();
                       w.prevent_default();
                     })
      .on_mouse_up(MouseButton::Left, end_drag)
      .on_mouse_up_out(MouseButton::Left, end_drag);
  return t;
}

}  // namespace

ScrollbarStyle ScrollbarStyle::inked(Hsla ink) {
  ScrollbarStyle s;
  s.idle.color = ink.with_alpha(0.22f);
  s.hovered.color = ink.with_alpha(0.36f);
  s.dragged.color = ink.with_alpha(0.46f);
  return s;
}

Element scrollbar(std::string id, ScrollHandle handle, ScrollbarOptions options) {
  // The slot is new for each element built; what lasts between frames is the state it is given in
  // request_layout.
  auto slot = std::make_shared<StateSlot>();
  Element bar = custom(std::make_shared<ScrollbarElement>(handle, options, slot));
  bar.id(std::move(id)).absolute().inset(0);
  if (options.axes != ScrollbarAxes::Horizontal) bar.child(track(kVertical, options.style, slot));
  if (options.axes != ScrollbarAxes::Vertical) bar.child(track(kHorizontal, options.style, slot));
  return bar;
}

}  // namespace kit
