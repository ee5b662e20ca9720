/*
 * Lays out a scrolling grid of items at given frames and builds only those near the viewport.
 * Frames indexes the boxes by horizontal bands, so a lookup reads the few bands an area meets
 * instead of every frame. The grid asks the list handle for the view, widens it by the option's
 * band, builds the items found there and places each at its frame inside a body of the full
 * content size. After layout it looks up the frames really shown and reports them to the handle.
 */
#include "kit/grid.h"

#include <algorithm>
#include <cmath>

#include "kit/window.h"

namespace kit {
namespace {

// The height of the bands frames are indexed by: a viewport meets a few of them.
constexpr float kBandHeight = 256;

size_t band_of(float y, size_t bands) {
  // Positions above the top fall in band 0 and those past the end in the last band, so the result
  // is a valid index as long as bands is at least 1. For example, y of 600 gives band 2.
  const float b = std::floor(std::max(0.f, y) / kBandHeight);
  return std::min(static_cast<size_t>(b), bands - 1);
}

// Whether two boxes share some area; frames of no size are never shown.
bool overlaps(const Bounds& a, const Bounds& b) {
  return !a.empty() && a.intersects(b);
}

}  // namespace

Frames::Frames(std::vector<Bounds> frames, Size content) {
  auto d = std::make_shared<Data>();
  d->frames = std::move(frames);
  d->content = content;
  float bottom = content.height;
  // A frame may reach below the stated content height, and still needs bands of its own.
  for (const Bounds& f : d->frames) bottom = std::max(bottom, f.bottom());
  // The extra band takes a bottom edge that lies on a boundary: 512 gives 3 bands, and
  // band_of(512) is 2. It also leaves one band when there is no content.
  const size_t bands = static_cast<size_t>(std::ceil(std::max(0.f, bottom) / kBandHeight)) + 1;

  // Counted first, then filled: two passes over the frames and one allocation.
  d->starts.assign(bands + 1, 0);
  // Each count is stored one place further on, so that the running sum below turns it into start
  // offsets: counts of 2, 0 and 3 become 0, 2, 2, 5, and band b owns the entries from starts[b] up
  // to starts[b + 1].
  for (const Bounds& f : d->frames) {
    if (f.empty()) continue;
    for (size_t b = band_of(f.top(), bands), last = band_of(f.bottom(), bands); b <= last; ++b)
      ++d->starts[b + 1];
  }
  for (size_t b = 0; b < bands; ++b) d->starts[b + 1] += d->starts[b];
  d->indices.resize(d->starts[bands]);
  // A write position for each band, copied so that starts stays intact while the bands fill.
  std::vector<uint32_t> next(d->starts.begin(), d->starts.end() - 1);
  for (size_t i = 0; i < d->frames.size(); ++i) {
    const Bounds& f = d->frames[i];
    if (f.empty()) continue;
    for (size_t b = band_of(f.top(), bands), last = band_of(f.bottom(), bands); b <= last; ++b)
      d->indices[next[b]++] = static_cast<uint32_t>(i);
  }
  d_ = std::move(d);
}

std::vector<size_t> Frames::overlapping(const Bounds& area) const {
  std::vector<size_t> out;
  if (!d_ || area.empty()) return out;
  const size_t bands = d_->starts.size() - 1;
  const size_t first = band_of(area.top(), bands);
  const size_t last = band_of(area.bottom(), bands);
  for (size_t b = first; b <= last; ++b) {
    for (uint32_t k = d_->starts[b]; k < d_->starts[b + 1]; ++k) {
      const uint32_t i = d_->indices[k];
      const Bounds& f = d_->frames[i];
      // A frame across several bands is taken in the first of them the area meets.
      if (std::max(band_of(f.top(), bands), first) != b || !overlaps(f, area)) continue;
      out.push_back(i);
    }
  }
  // Band order is not index order; grid takes the front and back of this list as the lowest and
  // highest index.
  std::sort(out.begin(), out.end());
  return out;
}

Element grid(Window& window, std::string id, const ListHandle& handle, const Frames& frames,
             const ItemBuilder& build, GridOptions options) {
  ListHandle state = handle;
  const Size content = frames.content_size();
  const Bounds view = state.prepare_view(window, content, options.both_axes,
                                         [&](size_t i) -> std::optional<Bounds> {
                                           if (i >= frames.count()) return std::nullopt;
                                           return frames.frame(i);
                                         });
  const float band_x = options.both_axes ? options.band : 0;
  const Bounds built_view{{view.left() - band_x, view.top() - options.band},
                          {view.size.width + 2 * band_x, view.size.height + 2 * options.band}};
  // A vertical grid builds across its whole width, whatever the frames' x.
  Bounds area = built_view;
  if (!options.both_axes) {
    area.origin.x = std::min(0.f, area.origin.x);
    area.size.width = std::max(content.width, area.size.width);
  }
  const std::vector<size_t> indices = frames.overlapping(area);

  Element body = div();
  body.relative().h(content.height).flex_none();
  if (options.both_axes) {
    body.w(content.width);
  } else {
    body.w_full().min_w(content.width);
  }
  size_t placed = 0;
  if (!indices.empty()) {
    std::vector<Element> built = build(indices, window, window.app());
    // The builder may return fewer or more elements than asked: element k belongs to indices[k],
    // extras are ignored and frames without an element stay unplaced.
    placed = std::min(built.size(), indices.size());
    for (size_t k = 0; k < placed; ++k) {
      const Bounds& f = frames.frame(indices[k]);
      body.child(std::move(
          built[k].absolute().left(f.left()).top(f.top()).w(f.size.width).h(f.size.height)));
    }
  }
  // The range spans gaps: indices 3, 5 and 9 give 3 to 10 although only three items exist, so the
  // placed count is passed along with it.
  const Range range = placed ? Range{indices.front(), indices[placed - 1] + 1} : Range{};
  state.record_built(range, placed, options.both_axes ? built_view : area);

  Element box = div();
  box.id(std::move(id));
  if (options.both_axes) {
    box.overflow_scroll();
  } else {
    box.overflow_y_scroll();
  }
  // The callback holds its own copies of the handle and frames but only the window's address, so
  // the window must outlive it.
  box.track_scroll(state.scroll())
      .on_layout([state, frames, both = options.both_axes, w = &window](const Bounds& b) mutable {
        Size content = frames.content_size();
        // Matches the body, which in a vertical grid fills the box when the content is narrower.
        if (!both) content.width = std::max(content.width, b.size.width);
        const Bounds shown = state.shown(b, content);
        const std::vector<size_t> seen = frames.overlapping(shown);
        const Range visible = seen.empty() ? Range{} : Range{seen.front(), seen.back() + 1};
        state.check_layout(*w, b, content, visible);
      })
      .child(std::move(body));
  return box;
}

}  // namespace kit
