// Scroll handles: a shared offset of a box that scrolls, with the largest offset of the last
// layout. (0, 0) is the top-left; scrolling down or right makes the offset negative.
#pragma once

#include <algorithm>
#include <memory>

#include "kit/geometry.h"

namespace kit {

class ScrollHandle {
 public:
  ScrollHandle() : st_(std::make_shared<State>()) {}

  Point offset() const { return st_->offset; }
  // The next layout clamps the offset into [-max, 0] on each axis.
  void set_offset(Point p) {
    st_->offset = p;
    st_->to_bottom = false;
  }
  // Moves the offset by `d` for content that moved under the box by as much (the box keeping
  // what it shows in place): a glide over the handle moves its course by as much (`shifted`).
  void shift(Point d) {
    st_->offset = st_->offset + d;
    st_->shifted = st_->shifted + d;
  }
  // All that `shift` moved the offset by.
  Point shifted() const { return st_->shifted; }
  // Scrolls to the end of the vertical axis as the next layout finds it, so that content added
  // in the same frame is shown too.
  void scroll_to_bottom() {
    st_->offset.y = -st_->max_offset.y;
    st_->to_bottom = true;
  }
  // A scroll to the bottom waits for the next layout (visible-only lists read it to build the
  // rows that layout will show).
  bool bottom_pending() const { return st_->to_bottom; }
  // The largest scroll amount per axis, never negative (content minus viewport).
  Point max_offset() const { return st_->max_offset; }
  // The box's bounds in the last frame.
  Bounds bounds() const { return st_->bounds; }
  Size content_size() const { return st_->content; }
  bool operator==(const ScrollHandle& o) const { return st_ == o.st_; }

  // Called by the layout: keeps the box's geometry and clamps the offset into it.
  void set_layout(Bounds b, Size content, Point max) {
    st_->bounds = b;
    st_->content = content;
    st_->max_offset = max;
    if (st_->to_bottom) st_->offset.y = -max.y;
    st_->to_bottom = false;
    st_->offset.x = std::clamp(st_->offset.x, -max.x, 0.f);
    st_->offset.y = std::clamp(st_->offset.y, -max.y, 0.f);
  }

 private:
  struct State {
    Point offset;
    Point shifted;
    Point max_offset;
    Bounds bounds;
    Size content;
    bool to_bottom = false;
  };
  std::shared_ptr<State> st_;
};

// A value shared between a view and its elements, such as the bounds a size probe writes.
template <class T>
class Cell {
 public:
  Cell() : p_(std::make_shared<T>()) {}
  explicit Cell(T v) : p_(std::make_shared<T>(std::move(v))) {}
  const T& get() const { return *p_; }
  void set(T v) const { *p_ = std::move(v); }

 private:
  std::shared_ptr<T> p_;
};

}  // namespace kit
