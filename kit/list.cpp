/*
 * Turns row heights into offsets and builds a scrolling box that holds elements just for the rows
 * near its viewport. Rows finds the rows that meet a span by division when they share one height,
 * or by binary search over prefix sums. During render, list() gets a view from the handle, builds
 * the overlapping rows and records them; once layout gives the real bounds, a callback reports the
 * rows those bounds show.
 */
#include "kit/list.h"

#include <algorithm>
#include <cmath>

#include "kit/window.h"

namespace kit {

Rows Rows::uniform(size_t count, float height) {
  Rows rows;
  rows.count_ = count;
  rows.uniform_ = std::max(0.f, height);
  return rows;
}

// Heights 10, 0, 25 give tops 0, 10, 10, 35. Negative heights count as 0, so the tops never
// decrease, which the binary searches in overlapping() need.
Rows Rows::varying(size_t count, const std::function<float(size_t)>& height_of) {
  auto tops = std::make_shared<std::vector<double>>();
  tops->reserve(count + 1);
  double y = 0;
  for (size_t i = 0; i < count; ++i) {
    tops->push_back(y);
    y += std::max(0.f, height_of(i));
  }
  tops->push_back(y);
  Rows rows;
  rows.count_ = count;
  rows.tops_ = std::move(tops);
  return rows;
}

float Rows::total() const {
  if (tops_) return static_cast<float>(tops_->back());
  return static_cast<float>(static_cast<double>(count_) * uniform_);
}

float Rows::top(size_t index) const {
  index = std::min(index, count_);
  if (tops_) return static_cast<float>((*tops_)[index]);
  return static_cast<float>(static_cast<double>(index) * uniform_);
}

float Rows::height(size_t index) const {
  if (index >= count_) return 0;
  if (tops_) return static_cast<float>((*tops_)[index + 1] - (*tops_)[index]);
  return uniform_;
}

Range Rows::overlapping(float from, float to) const {
  if (count_ == 0 || to <= from) return {};
  if (!tops_) {
    if (uniform_ <= 0) return {};
    const double h = uniform_;
    // Clamps while still a double, since casting a negative or oversized value to size_t is
    // undefined.
    auto clamp_index = [&](double i) {
      return static_cast<size_t>(std::clamp(i, 0.0, static_cast<double>(count_)));
    };
    // With height 20, the span 30 to 60 gives floor(1.5) = 1 and ceil(3) = 3: rows 1 and 2.
    const size_t start = clamp_index(std::floor(from / h));
    const size_t end = clamp_index(std::ceil(to / h));
    return {start, std::max(start, end)};
  }
  const auto& tops = *tops_;
  // The first row ending after `from`, and the first row starting at or after `to`.
  auto first = std::upper_bound(tops.begin() + 1, tops.end(), static_cast<double>(from));
  auto last = std::lower_bound(tops.begin(), tops.end() - 1, static_cast<double>(to));
  const auto start = static_cast<size_t>(first - (tops.begin() + 1));
  const auto end = static_cast<size_t>(last - tops.begin());
  return {std::min(start, count_), std::clamp(end, start, count_)};
}

Element list(Window& window, std::string id, const ListHandle& handle, const Rows& rows,
             const RowBuilder& build, ListOptions options) {
  ListHandle state = handle;
  const Size content{0, rows.total()};
  const Bounds view =
      state.prepare_view(window, content, false, [&](size_t i) -> std::optional<Bounds> {
        if (i >= rows.count()) return std::nullopt;
        return Bounds{{0, rows.top(i)}, {0, rows.height(i)}};
      });
  const Bounds built_view{{view.left(), view.top() - options.band},
                          {view.size.width, view.size.height + 2 * options.band}};
  const Range range = rows.overlapping(built_view.top(), built_view.bottom());

  Element body = div();
  // As tall as all rows together, so the scroll range is right however few are built; flex_none
  // stops the box from shrinking it.
  body.relative().w_full().h(rows.total()).flex_none();
  size_t placed = 0;
  if (!range.empty()) {
    std::vector<Element> built = build(range, window, window.app());
    // The builder may return too few or too many elements: extras are dropped, and only placed
    // rows are recorded.
    placed = std::min(built.size(), range.size());
    for (size_t k = 0; k < placed; ++k) {
      const size_t i = range.start + k;
      body.child(
          std::move(built[k].absolute().left(0).right(0).top(rows.top(i)).h(rows.height(i))));
    }
  }
  state.record_built({range.start, range.start + placed}, placed, built_view);

  Element box = div();
  // The layout callback keeps a raw pointer to the window, which must outlive it.
  box.id(std::move(id))
      .overflow_y_scroll()
      .track_scroll(state.scroll())
      .on_layout([state, rows, w = &window](const Bounds& b) mutable {
        const Size content{b.size.width, rows.total()};
        const Bounds shown = state.shown(b, content);
        state.check_layout(*w, b, content, rows.overlapping(shown.top(), shown.bottom()));
      })
      .child(std::move(body));
  return box;
}

}  // namespace kit
