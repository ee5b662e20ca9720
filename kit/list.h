// Visible-only lists: a column of rows of known heights that scrolls vertically and builds only
// the rows in its viewport (plus a band above and below), however many rows it holds. Heights
// and offsets are logical px.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/element.h"
#include "kit/list_handle.h"

namespace kit {

class App;
class Window;

// The heights of a list's rows: one height for all, or the prefix sums of a height per row.
// Finding the row at an offset costs a division or a binary search; a copy shares the sums, so
// a view builds `varying` rows once per change of its data and keeps them.
class Rows {
 public:
  Rows() = default;
  static Rows uniform(size_t count, float height);
  // Calls height_of once per row.
  static Rows varying(size_t count, const std::function<float(size_t)>& height_of);

  size_t count() const { return count_; }
  float total() const;
  float top(size_t index) const;
  float height(size_t index) const;
  // The rows that overlap [from, to) (content coordinates).
  Range overlapping(float from, float to) const;

 private:
  size_t count_ = 0;
  float uniform_ = 0;
  // count + 1 row tops, the last being the total; empty for uniform rows.
  std::shared_ptr<const std::vector<double>> tops_;
};

// Builds the elements of the rows in a range, one per row in order.
using RowBuilder = std::function<std::vector<Element>(Range, Window&, App&)>;

struct ListOptions {
  // Rows built beyond each end of the viewport, in px.
  float band = 0;
};

// A box that scrolls its rows on `handle` and builds only those in view plus the band, calling
// `build` once per frame with their range; each row is placed at its top with its height across
// the box's width. Size the box as any other (`.flex_1().min_h(0)`, `.h(400)`); leave its
// padding at 0. Rows that carry an id keep their hover and pressed styles while the list scrolls.
// A frame that finds the box grown past the rows it built asks for one more frame. Called while
// the view renders: `build` runs before it returns.
Element list(Window& window, std::string id, const ListHandle& handle, const Rows& rows,
             const RowBuilder& build, ListOptions options = {});

}  // namespace kit
