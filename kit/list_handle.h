// The scroll state of a visible-only list or grid: its scroll handle, a pending reveal of one
// item, and what the last frame built and showed. Offsets and sizes are logical px; a handle is a
// cheap shared reference that the view keeps from frame to frame (copies share one state).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "kit/geometry.h"
#include "kit/scroll.h"

namespace kit {

class Window;

// Item indices [start, end).
struct Range {
  size_t start = 0;
  size_t end = 0;

  size_t size() const { return end > start ? end - start : 0; }
  bool empty() const { return end <= start; }
  bool contains(size_t i) const { return i >= start && i < end; }
  bool operator==(const Range&) const = default;
};

// Where a revealed item goes: moved the least distance into view, to the top, or to the middle.
enum class ScrollStrategy : unsigned char { Nearest, Top, Center };

class ListHandle {
 public:
  ListHandle() : st_(std::make_shared<State>()) {}

  // The handle of the scrolling box: give it to `scrollbar(...)`, read or set its offset.
  ScrollHandle scroll() const { return st_->scroll; }
  // Scrolls item `index` into view when the list or grid is next built (an index past the end
  // is ignored).
  void scroll_to_index(size_t index, ScrollStrategy strategy = ScrollStrategy::Nearest) {
    st_->reveal = Reveal{index, strategy};
  }
  // The items the last frame built (the lowest to past the highest for a grid) and how many.
  Range built_range() const { return st_->built; }
  size_t built_count() const { return st_->built_count; }
  // The items the last layout showed in the viewport, without the build band.
  Range visible_range() const { return st_->visible; }

  // --- For the list and grid builders ---
  // The part of the content (in content coordinates) this frame will show, from the last layout
  // and the window's size now, after applying a pending reveal through `frame_of` (the item's
  // box in content coordinates, nothing for an unknown index). Never smaller than what the
  // layout will show unless the box itself grew without the window growing.
  Bounds prepare_view(Window& window, Size content, bool both_axes,
                      const std::function<std::optional<Bounds>(size_t)>& frame_of);
  // Records what was built from `built_view` (the view grown by the build band).
  void record_built(Range range, size_t count, Bounds built_view);
  // After the box's layout: records what it shows and asks the window for another frame when
  // the built items do not cover it (the box grew since the rows were chosen).
  void check_layout(Window& window, const Bounds& box, Size content, Range visible);
  // The part of the content the box shows now, in content coordinates.
  Bounds shown(const Bounds& box, Size content) const;

 private:
  struct Reveal {
    size_t index;
    ScrollStrategy strategy;
  };
  struct State {
    ScrollHandle scroll;
    std::optional<Reveal> reveal;
    Range built;
    size_t built_count = 0;
    Bounds built_view;
    bool both_axes = false;
    Range visible;
    // The window's size when the box was last laid out: a window that grew since lets the box
    // grow as much.
    Size window_at_layout;
  };
  std::shared_ptr<State> st_;
};

}  // namespace kit
