// Visible-only grids: items at frames the view computes from its data (a masonry, sections with
// headers, a plain grid, a canvas) in a box that scrolls, building only the items whose frames
// meet the viewport (plus a band). Frames and sizes are logical px in content coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/element.h"
#include "kit/list_handle.h"

namespace kit {

class App;
class Window;

// The frames of a grid's items and the size of its content, indexed by bands of height so that
// finding the frames in a viewport costs about the number found. Making one walks every frame
// once; a copy shares them, so a view makes its frames once per change of its data or width and
// keeps them.
class Frames {
 public:
  Frames() = default;
  Frames(std::vector<Bounds> frames, Size content);

  size_t count() const { return d_ ? d_->frames.size() : 0; }
  Size content_size() const { return d_ ? d_->content : Size{}; }
  const Bounds& frame(size_t index) const { return d_->frames[index]; }
  // The indices, ascending, of the frames that overlap `area`.
  std::vector<size_t> overlapping(const Bounds& area) const;

 private:
  struct Data {
    std::vector<Bounds> frames;
    Size content;
    // The frames overlapping band b are indices[starts[b] .. starts[b + 1]).
    std::vector<uint32_t> starts;
    std::vector<uint32_t> indices;
  };
  std::shared_ptr<const Data> d_;
};

// Builds the elements of the given items, one per index in order.
using ItemBuilder = std::function<std::vector<Element>(std::span<const size_t>, Window&, App&)>;

struct GridOptions {
  // Items built beyond each edge of the viewport, in px.
  float band = 0;
  // Scrolls on both axes (a canvas) instead of vertically only.
  bool both_axes = false;
};

// A box that scrolls its content (frames.content_size()) on `handle` and builds only the items
// whose frames meet the viewport plus the band, calling `build` once per frame with their indices;
// each is placed at its frame. Size the box as any other and leave its padding at 0. Items that
// carry an id keep their hover and pressed styles while the grid scrolls. Called while the view
// renders: `build` runs before it returns.
Element grid(Window& window, std::string id, const ListHandle& handle, const Frames& frames,
             const ItemBuilder& build, GridOptions options = {});

}  // namespace kit
