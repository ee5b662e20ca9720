/*
 * Wraps a scrolling box so that its wheel scrolling glides and its edges fade. The custom element
 * and the wheel listener built with it share one slot: layout puts the frame's kept glide there
 * and advances it, and a later wheel event aims that same glide. Painting comes after layout, so
 * the fades are worked out from the offset the glide has just written.
 */
#include "ui/views/scroll_frame.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "kit/app.h"
#include "kit/scrollbar.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/views/scroll_glide.h"
#include "ui/views/scroll_wheel.h"

namespace scroll {
namespace {

// The frame's glide, fetched when the frame resolves; the wheel listener of the same frame
// reads it.
struct GlideSlot {
  std::shared_ptr<Glide> glide;
};

class FrameElement : public kit::CustomElement {
 public:
  FrameElement(kit::ScrollHandle handle, float fade, std::shared_ptr<GlideSlot> slot)
      : handle_(std::move(handle)), fade_(fade), slot_(std::move(slot)) {}

  // The glide moves the offset before the layout places the box's children, so that the frame
  // shows the offset it wrote.
  void request_layout(kit::Style&, kit::Window& window, kit::App&) override {
    // The slot is new with each built element while the glide outlives it, so the slot has to be
    // filled again on every layout.
    slot_->glide = window.element_state<Glide>();
    Glide& glide = *slot_->glide;
    // Another frame is asked for only while the glide still runs, so a finished or overridden one
    // stops the redrawing.
    if (glide.running() && glide.advance(handle_, window.frame_time())) {
      window.request_animation_frame();
    }
  }

  void paint(const kit::Bounds& bounds, kit::Window&, kit::App&, kit::Painter& painter,
             const std::function<void()>& paint_children) override {
    const kit::EdgeFade fades = edge_fades(handle_.offset(), handle_.max_offset(), fade_);
    // With nothing hidden beyond the threshold the children are painted directly, without a mask.
    if (fades == kit::EdgeFade{}) {
      paint_children();
      return;
    }
    kit::with_edge_fade(painter, bounds, fades, paint_children);
  }

 private:
  kit::ScrollHandle handle_;
  float fade_;
  std::shared_ptr<GlideSlot> slot_;
};

// With a fade of 36, a hidden 0.4 gives 0, 10 gives 10 and 50 gives 36, so a fade grows in as
// content slides under its edge.
float fade_of(float hidden, float fade) {
  return hidden > kFadeThreshold ? std::min(hidden, fade) : 0.f;
}

}  // namespace

kit::EdgeFade edge_fades(kit::Point offset, kit::Point max, float fade) {
  // Offsets are negative when scrolled, hence the sign: offset.y -30 with max.y 100 hides 30 above
  // and 70 below. The lower bound of 0 covers an offset outside the range.
  const float top = std::max(-offset.y, 0.f);
  const float bottom = std::max(max.y - top, 0.f);
  const float left = std::max(-offset.x, 0.f);
  const float right = std::max(max.x - left, 0.f);
  return {fade_of(top, fade), fade_of(right, fade), fade_of(bottom, fade), fade_of(left, fade)};
}

ScrollFrame::ScrollFrame(std::string id, kit::ScrollHandle handle, kit::Element child)
    : id(std::move(id)), handle(std::move(handle)), child(std::move(child)) {}

kit::Element ScrollFrame::scrollbar(std::string id, const kit::ScrollHandle& handle,
                                    bool both_axes, bool always_shown,
                                    const theme::Theme& theme) {
  return kit::scrollbar(
      std::move(id), handle,
      {both_axes ? kit::ScrollbarAxes::Both : kit::ScrollbarAxes::Vertical,
       always_shown ? kit::ScrollbarVisibility::Always : kit::ScrollbarVisibility::WhileScrolling,
       kit::ScrollbarStyle::inked(theme.color(palette::kInk))});
}

kit::Element ScrollFrame::into_element() && {
  auto slot = std::make_shared<GlideSlot>();
  kit::Element frame = kit::custom(std::make_shared<FrameElement>(handle, fade, slot));
  // The listener captures its own copy of the handle, not this object, which is given up by the
  // call and need not live until an event comes.
  frame.id(std::move(id))
      .size_full()
      .flex_col()
      .capture_scroll_wheel([slot, handle = handle](const kit::ScrollWheelEvent& e,
                                                    kit::Window& window, kit::App& app) {
        // Until the first layout has filled the slot there is no glide to aim, and the event
        // passes untouched.
        if (slot->glide) on_wheel(e, *slot->glide, handle, window, app);
      })
      .child(std::move(child));
  return frame;
}

kit::Element scroll_frame(std::string_view id, const kit::ScrollHandle& handle, bool both_axes,
                          const theme::Theme& theme, kit::Element content) {
  const std::string base(id);
  return kit::div()
      .relative()
      .size_full()
      .child(ScrollFrame(base + "-frame", handle, std::move(content)).into_element())
      .child(ScrollFrame::scrollbar(base + "-bar", handle, both_axes, true, theme));
}

}  // namespace scroll
