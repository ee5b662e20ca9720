// What the workspace body keeps between frames so that a frame over a large library does no
// per-item look-up: the shown items' tile shapes (made again when the items or the thumbnails
// change), their id list for the glides, the timeline's day groups, and the buffers a frame
// lays out into. The Shell owns one; `items_changed` is called whenever the body's items are
// taken again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "library/records.h"
#include "ui/model/library_model.h"
#include "ui/views/body_layout.h"
#include "ui/views/grid_motion.h"
#include "ui/views/selection.h"
#include "ui/views/tile_shape.h"

namespace views {

class BodyMemo {
 public:
  // The items the body shows may differ from the last ones: the memos are made again on use.
  void items_changed() { ++generation_; }

  // The tile shapes of `items` (the body's items) with the thumbnails of `thumbnails`.
  const std::vector<TileShape>& shapes(const std::vector<records::ItemPtr>& items,
                                       const model::ThumbMemoPtr& thumbnails);
  // The tile heights of `items` at column width `width`: made again only when the shapes or the
  // width change.
  const std::vector<float>& heights(const std::vector<records::ItemPtr>& items,
                                    const model::ThumbMemoPtr& thumbnails, float width);
  // The masonry packing of `heights` (the last `heights` result) into `columns`: made again
  // only when the heights or the columns change.
  const Packed& packed(const std::vector<float>& heights, Columns columns);
  // The ids of `items`; the same list object as long as the ids stay the same. The list keeps
  // `owner` (what holds the items: the library snapshot they were listed from) for as long as
  // it lives; without an owner it keeps a copy of the items.
  const LayoutIds& ids(const std::vector<records::ItemPtr>& items,
                       std::shared_ptr<const void> owner = nullptr);
  // Every id of `items` selected, as texts of their own with their membership table: made on
  // first use for each id list, so that selecting the same items again costs one reference (a
  // copy shares the list and the table until it changes).
  const Selection& all_selected(const std::vector<records::ItemPtr>& items);
  // The timeline's day groups of `items`.
  const std::vector<DayGroup>& groups(const std::vector<records::ItemPtr>& items);
  // Makes `spots` one entry per id of `ids`, in order. The ids are written only when `spots`
  // does not hold them from the last call already (then true); the rectangles are left to the
  // caller.
  bool spot_ids(const LayoutIds& ids, Spots& spots);
  // Another writer filled the spots: the next `spot_ids` writes the ids again.
  void forget_spot_ids() {
    spot_ids_.reset();
    spot_rects_.reset();
  }
  // The cards' spots: `spot_ids`, then the rectangles of the last `packed` result (made from
  // `heights`) at column width `width`, moved by `offset`. The rectangles are written only when
  // the ids, the packing, the width or the offset changed, or another view wrote the spots.
  void cards_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                   kit::Point offset, Spots& spots);
  // The timeline's layout of `groups` (the last `groups` result) with `heights` (the last
  // `heights` result) in `columns`: made again only when one of them changes.
  const TimelineLayout& timeline(const std::vector<DayGroup>& groups,
                                 const std::vector<float>& heights, Columns columns);
  // The timeline's spots from the last `timeline` result, as `cards_spots` for the cards.
  void timeline_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                      Spots& spots);

 private:
  // Which layout's rectangles the spots hold.
  enum class SpotLayout : uint8_t { Cards, Timeline };
  void layout_spots(SpotLayout layout, uint64_t made, const std::vector<kit::Point>& points,
                    const LayoutIds& ids, const std::vector<float>& heights, float width,
                    kit::Point offset, Spots& spots);

  uint64_t generation_ = 1;
  uint64_t shapes_generation_ = 0;
  model::ThumbMemoPtr shapes_thumbnails_;
  std::vector<TileShape> shapes_;
  // Counts the times the shapes were made, so that what is made from them can tell.
  uint64_t shapes_made_ = 0;
  uint64_t heights_shapes_ = 0;
  float heights_width_ = 0;
  std::vector<float> heights_;
  uint64_t packed_shapes_ = 0;
  float packed_width_ = 0;
  Columns packed_columns_;
  Packed packed_;
  uint64_t ids_generation_ = 0;
  LayoutIds ids_;
  LayoutIds all_selected_from_;
  Selection all_selected_;
  uint64_t groups_generation_ = 0;
  std::vector<DayGroup> groups_;
  // The id list the spots were last given, and where their entries were then.
  LayoutIds spot_ids_;
  const void* spot_entries_ = nullptr;
  // What the rectangles in the spots were made from, while no other writer changed them.
  struct SpotRects {
    SpotLayout layout = SpotLayout::Cards;
    uint64_t made = 0;
    float width = 0;
    kit::Point offset;
    bool operator==(const SpotRects&) const = default;
  };
  std::optional<SpotRects> spot_rects_;
  // Count the packings and timeline layouts made, so that what is made from them can tell.
  uint64_t packed_made_ = 0;
  uint64_t timeline_made_ = 0;
  // The timeline's layout, what it was made from, and its buffers.
  TimelineLayout timeline_;
  uint64_t timeline_shapes_ = 0;
  float timeline_width_ = 0;
  Columns timeline_columns_;
  uint64_t timeline_groups_ = 0;
  Packed group_packed_;
  std::vector<float> group_heights_;
  // Counts the day groupings made.
  uint64_t groups_made_ = 0;
};

}  // namespace views
