#include "kit/list_handle.h"

#include <algorithm>

#include "kit/window.h"

namespace kit {
namespace {

// Bounds are rounded to whole pixels: a view a pixel past what was built is not worth a frame.
constexpr float kCoverSlack = 1;

// The scrolled distance along one axis that shows [start, end) in a view `extent` long.
float reveal_along(float scrolled, float start, float end, float extent, ScrollStrategy strategy) {
  switch (strategy) {
    case ScrollStrategy::Top:
      return start;
    case ScrollStrategy::Center:
      return (start + end) / 2 - extent / 2;
    case ScrollStrategy::Nearest:
      break;
  }
  if (start < scrolled || end - start > extent) return start;
  if (end > scrolled + extent) return end - extent;
  return scrolled;
}

}  // namespace

Bounds ListHandle::prepare_view(Window& window, Size content, bool both_axes,
                                const std::function<std::optional<Bounds>(size_t)>& frame_of) {
  ScrollHandle& scroll = st_->scroll;
  st_->both_axes = both_axes;
  const Size window_now = window.viewport_size();
  const Bounds last = scroll.bounds();
  // Before the first layout the box is at most the window.
  Size view = last.empty() ? window_now : last.size;
  Size grown = view;
  if (!last.empty()) {
    grown.width += std::max(0.f, window_now.width - st_->window_at_layout.width);
    grown.height += std::max(0.f, window_now.height - st_->window_at_layout.height);
  }

  Point scrolled{-scroll.offset().x, -scroll.offset().y};
  if (scroll.bottom_pending()) scrolled.y = std::max(0.f, content.height - view.height);
  if (st_->reveal) {
    const Reveal reveal = *st_->reveal;
    st_->reveal.reset();
    if (auto frame = frame_of(reveal.index)) {
      Point max{both_axes ? std::max(0.f, content.width - view.width) : 0.f,
                std::max(0.f, content.height - view.height)};
      scrolled.y = std::clamp(
          reveal_along(scrolled.y, frame->top(), frame->bottom(), view.height, reveal.strategy),
          0.f, max.y);
      if (both_axes) {
        scrolled.x = std::clamp(
            reveal_along(scrolled.x, frame->left(), frame->right(), view.width, reveal.strategy),
            0.f, max.x);
      }
      scroll.set_offset({-scrolled.x, -scrolled.y});
    }
  }
  // The layout clamps the offset with the box's true size; clamped here with the grown size,
  // the view can only start earlier and reach the end, so it still covers what is shown.
  scrolled.x =
      both_axes ? std::clamp(scrolled.x, 0.f, std::max(0.f, content.width - grown.width)) : 0.f;
  scrolled.y = std::clamp(scrolled.y, 0.f, std::max(0.f, content.height - grown.height));
  return {scrolled, grown};
}

void ListHandle::record_built(Range range, size_t count, Bounds built_view) {
  st_->built = range;
  st_->built_count = count;
  st_->built_view = built_view;
}

Bounds ListHandle::shown(const Bounds& box, Size content) const {
  const Point offset = st_->scroll.offset();
  Bounds view{{-offset.x, -offset.y}, box.size};
  return view.intersect({{0, 0}, content});
}

void ListHandle::check_layout(Window& window, const Bounds& box, Size content, Range visible) {
  st_->window_at_layout = window.viewport_size();
  st_->visible = visible;
  const Bounds view = shown(box, content);
  const Bounds& built = st_->built_view;
  if (view.empty()) return;
  const float slack = kCoverSlack;
  const bool covered_y =
      built.top() <= view.top() + slack && built.bottom() + slack >= view.bottom();
  const bool covered_x = !st_->both_axes || (built.left() <= view.left() + slack &&
                                             built.right() + slack >= view.right());
  const bool covered = covered_x && covered_y;
  if (!covered) window.refresh();
}

}  // namespace kit
