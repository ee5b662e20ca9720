#include "ui/views/body_memo.h"

#include <memory>
#include <string>

#include "library/util/fan_out.h"

namespace views {

namespace {

// The walks over the items of a long list (their shapes, their ids) are shared between threads,
// each taking kPartEach items at least: a library's first frame waits for them.
constexpr size_t kPartEach = 16'384;
constexpr size_t kPartThreads = 4;

// Calls f(i) for every i < n, in parts on several threads when n is large.
template <class F>
void each_in_parts(size_t n, const F& f) {
  const size_t parts = util::parts_for(n, kPartEach, kPartThreads);
  util::fan_out(parts, [&](size_t part) {
    const size_t end = n * (part + 1) / parts;
    for (size_t i = n * part / parts; i < end; ++i) f(i);
  });
}

bool same_ids(const std::vector<std::string_view>& ids,
              const std::vector<records::ItemPtr>& items) {
  if (ids.size() != items.size()) return false;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != items[i]->id) return false;
  }
  return true;
}

}  // namespace

const std::vector<TileShape>& BodyMemo::shapes(const std::vector<records::ItemPtr>& items,
                                               const model::ThumbMemoPtr& thumbnails) {
  if (shapes_generation_ == generation_ && shapes_thumbnails_ == thumbnails) return shapes_;
  shapes_.resize(items.size());
  each_in_parts(items.size(), [&](size_t i) {
    const auto* found = thumbnails ? thumbnails->find(items[i]->id) : nullptr;
    shapes_[i] = tile_shape(*items[i], found && *found ? found->get() : nullptr);
  });
  shapes_generation_ = generation_;
  ++shapes_made_;
  // Held so that a change to the thumbnails makes a new map rather than changing this one.
  shapes_thumbnails_ = thumbnails;
  return shapes_;
}

const std::vector<float>& BodyMemo::heights(const std::vector<records::ItemPtr>& items,
                                            const model::ThumbMemoPtr& thumbnails, float width) {
  const std::vector<TileShape>& made = shapes(items, thumbnails);
  if (heights_shapes_ != shapes_made_ || heights_width_ != width) {
    shape_heights(made, width, heights_);
    heights_shapes_ = shapes_made_;
    heights_width_ = width;
  }
  return heights_;
}

const Packed& BodyMemo::packed(const std::vector<float>& heights, Columns columns) {
  // The packing follows the heights it was made from: those of these shapes at this width.
  const bool held = &heights == &heights_ && packed_shapes_ == heights_shapes_ &&
                    packed_width_ == heights_width_ && packed_columns_ == columns;
  if (!held) {
    pack_into(heights, columns, packed_);
    ++packed_made_;
    packed_shapes_ = &heights == &heights_ ? heights_shapes_ : 0;
    packed_width_ = heights_width_;
    packed_columns_ = columns;
  }
  return packed_;
}

const LayoutIds& BodyMemo::ids(const std::vector<records::ItemPtr>& items,
                               std::shared_ptr<const void> owner) {
  if (ids_generation_ == generation_) return ids_;
  ids_generation_ = generation_;
  if (ids_ && same_ids(*ids_, items)) return ids_;
  // The list keeps the items, whose ids it views: no id is copied, nor, with an owner, any item.
  struct Held {
    std::shared_ptr<const void> owner;
    std::vector<records::ItemPtr> items;
    std::vector<std::string_view> ids;
  };
  auto held = std::make_shared<Held>();
  held->owner = std::move(owner);
  if (!held->owner) held->items = items;
  held->ids.resize(items.size());
  each_in_parts(items.size(), [&](size_t i) { held->ids[i] = items[i]->id; });
  ids_ = LayoutIds(held, &held->ids);
  return ids_;
}

const Selection& BodyMemo::all_selected(const std::vector<records::ItemPtr>& items) {
  const LayoutIds& list = ids(items);
  if (all_selected_from_ != list) {
    all_selected_ =
        Selection(std::make_shared<const std::vector<std::string>>(list->begin(), list->end()));
    all_selected_from_ = list;
  }
  return all_selected_;
}

const std::vector<DayGroup>& BodyMemo::groups(const std::vector<records::ItemPtr>& items) {
  if (groups_generation_ != generation_) {
    groups_ = timeline_groups(items);
    groups_generation_ = generation_;
    ++groups_made_;
  }
  return groups_;
}

bool BodyMemo::spot_ids(const LayoutIds& ids, Spots& spots) {
  // Whoever calls this writes the rectangles next.
  spot_rects_.reset();
  const bool held =
      spot_ids_ == ids && spots.size() == ids->size() && spots.data() == spot_entries_ &&
      (spots.empty() || (spots.front().first == ids->front() && spots.back().first == ids->back()));
  if (!held) {
    spots.clear();
    spots.reserve(ids->size());
    for (std::string_view id : *ids) spots.emplace_back(id, Spot{});
    spots.keep = ids;
    spot_ids_ = ids;
  }
  spot_entries_ = spots.data();
  return !held;
}

void BodyMemo::layout_spots(SpotLayout layout, uint64_t made, const std::vector<kit::Point>& points,
                            const LayoutIds& ids, const std::vector<float>& heights, float width,
                            kit::Point offset, Spots& spots) {
  const SpotRects rects{layout, made, width, offset};
  const bool rects_held = spot_rects_ == rects;
  const bool ids_written = spot_ids(ids, spots);
  if (!rects_held || ids_written) spot_rects(points, heights, width, offset, spots);
  spot_rects_ = rects;
}

void BodyMemo::cards_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                           kit::Point offset, Spots& spots) {
  layout_spots(SpotLayout::Cards, packed_made_, packed_.points, ids, heights, width, offset, spots);
}

const TimelineLayout& BodyMemo::timeline(const std::vector<DayGroup>& groups,
                                         const std::vector<float>& heights, Columns columns) {
  // As the packing: the layout follows the heights and the groups it was made from.
  const bool held = &heights == &heights_ && &groups == &groups_ &&
                    timeline_shapes_ == heights_shapes_ && timeline_width_ == heights_width_ &&
                    timeline_columns_ == columns && timeline_groups_ == groups_made_ &&
                    timeline_made_ != 0;
  if (!held) {
    timeline_layout_into(groups, heights, columns, timeline_, group_packed_, group_heights_);
    ++timeline_made_;
    timeline_shapes_ = &heights == &heights_ ? heights_shapes_ : 0;
    timeline_width_ = heights_width_;
    timeline_columns_ = columns;
    timeline_groups_ = &groups == &groups_ ? groups_made_ : 0;
  }
  return timeline_;
}

void BodyMemo::timeline_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                              Spots& spots) {
  layout_spots(SpotLayout::Timeline, timeline_made_, timeline_.points, ids, heights, width, {0, 0},
               spots);
}

}  // namespace views
