// What the workspace body keeps between frames so that a frame over a large library does no
// per-item look-up: the shown items' tile shapes and heights, their masonry packing, their id
// list for the glides, the timeline's day groups, and the buffers a frame lays out into. The
// Shell owns one; `items_changed` is called whenever the body's items are taken again.
//
// A new snapshot shares its unchanged items with the last (the same `records::ItemPtr`), and a
// new thumbnail map its unchanged parts: the memo lines the new items up with the last ones by
// pointer and looks again only at the items that differ and those whose part of the thumbnail
// map differs, so that a change costs in proportion to what it changed. The heights are made
// again for those items only, and the packing from the first tile whose height changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "library/records.h"
#include "ui/model/library_model.h"
#include "ui/views/body_layout.h"
#include "ui/views/grid_motion.h"
#include "ui/views/route_listing.h"
#include "ui/views/selection.h"
#include "ui/views/tile_shape.h"

namespace views {

class BodyMemo {
 public:
  // The items the body shows may differ from the last ones: the memos are made again on use.
  // With `patch`, they are the last ones but where it says: they are lined up with those from
  // it rather than compared item by item, as long as the memo took the last ones.
  void items_changed(const std::optional<ListPatch>& patch = std::nullopt) {
    ++generation_;
    patch_ = patch;
  }

  // The tile shapes of `items` (the body's items) with the thumbnails of `thumbnails`, made
  // again for the items that are not those of the last call or whose thumbnail changed. The memo
  // keeps `owner` (what holds the items: the library snapshot they were listed from) until the
  // next items; without an owner it keeps a copy of the items.
  const std::vector<TileShape>& shapes(const std::vector<records::ItemPtr>& items,
                                       const model::ThumbMemoPtr& thumbnails,
                                       std::shared_ptr<const void> owner = nullptr);
  // The tile heights of `items` at column width `width`: made again for the shapes made again,
  // all of them when the width changes.
  const std::vector<float>& heights(const std::vector<records::ItemPtr>& items,
                                    const model::ThumbMemoPtr& thumbnails, float width,
                                    std::shared_ptr<const void> owner = nullptr);
  // The masonry packing of `heights` (the last `heights` result) into `columns`, at least as far
  // as the tiles whose tops lie at `through` or above (`Packed::laid`): made again from the first
  // tile whose height changed, all of it when the columns change, and carried further when
  // asked to reach further. A change deep in a long list costs the tiles from it to the reach.
  const Packed& packed(const std::vector<float>& heights, Columns columns,
                       float through = kPackAll);
  // The ids of `items`; the same list object as long as the ids stay the same. The list keeps
  // `owner` (as for `shapes`) for as long as it lives; without an owner it keeps a copy of the
  // items.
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
  // `heights`) at column width `width`, moved by `offset`, as far as it laid its tiles (those
  // after keep earlier rectangles). The rectangles are written only where the packing placed
  // tiles again, or all of them when the ids, the width or the offset changed, or another view
  // wrote the spots.
  void cards_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                   kit::Point offset, Spots& spots);
  // When `spots` hold the cards' rectangles of a packing that stopped short, packs the rest and
  // writes their rectangles: for what needs every tile's place (the keyboard, a jump to a tile).
  void lay_out_all(Spots& spots);
  // The timeline's layout of `groups` (the last `groups` result) with `heights` (the last
  // `heights` result) in `columns`: made again only when one of them changes.
  const TimelineLayout& timeline(const std::vector<DayGroup>& groups,
                                 const std::vector<float>& heights, Columns columns);
  // The timeline's spots from the last `timeline` result, as `cards_spots` for the cards.
  void timeline_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                      Spots& spots);

  // What the memo has made so far: tile shapes, and tiles placed by packings (tests count what
  // a change makes again).
  struct Made {
    uint64_t shapes = 0;
    uint64_t packed = 0;
  };
  const Made& made() const { return made_; }

 private:
  // Where the items taken last lay in the list taken before them. Items [0, front) and the last
  // `back` are the same in both; each item between them is at `middle[i - front]` there, or
  // kFresh when it was not there.
  struct Alignment {
    static constexpr size_t kFresh = SIZE_MAX;
    size_t before = 0;
    size_t front = 0;
    size_t back = 0;
    std::vector<size_t> middle;
    // The two lists are as long and no item moved: the fresh ones took the places of others.
    bool in_place = false;
    // Where the item `i` of `after` items was, or kFresh.
    size_t was(size_t i, size_t after) const;
    // `values` (one per item of the list before) rearranged for the `after` items taken, a
    // fresh item's value default.
    template <class T>
    void follow(std::vector<T>& values, size_t after) const;
  };
  // Takes `items` as this generation's, lining them up with the last ones taken.
  void take(const std::vector<records::ItemPtr>& items, std::shared_ptr<const void> owner);
  // Makes the shape of the item `i`, `item`, with its thumbnail in `thumbnails`.
  void shape_item(size_t i, const records::Item& item, const model::ThumbMemo* thumbnails);
  // Adds to `remade` (ascending) the items whose thumbnail in `thumbnails` differs from the one
  // they were shaped with, looking only at those in parts that `thumbnails` does not share with
  // the map the shapes were made with.
  void find_new_thumbnails(const std::vector<records::ItemPtr>& items,
                           const model::ThumbMemo* thumbnails, std::vector<size_t>& remade) const;
  // The heights changed, none before the tile `from`.
  void heights_changed(size_t from);

  // Which layout's rectangles the spots hold.
  enum class SpotLayout : uint8_t { Cards, Timeline };
  // `made` counts the layouts of that kind; the last one kept the points before `from`.
  void layout_spots(SpotLayout layout, uint64_t made, size_t from,
                    const std::vector<kit::Point>& points, const LayoutIds& ids,
                    const std::vector<float>& heights, float width, kit::Point offset,
                    Spots& spots);

  uint64_t generation_ = 1;
  // The items last taken, without a reference each: `taken_owner_` (or `taken_copy_`) keeps
  // them. How they lie against those taken before (at `aligned_from_`, a generation).
  uint64_t taken_generation_ = 0;
  std::vector<const records::Item*> taken_;
  std::shared_ptr<const void> taken_owner_;
  std::vector<records::ItemPtr> taken_copy_;
  Alignment aligned_;
  uint64_t aligned_from_ = 0;
  // Where this generation's items differ from the last generation's, when told.
  std::optional<ListPatch> patch_;

  uint64_t shapes_generation_ = 0;
  model::ThumbMemoPtr shapes_thumbnails_;
  std::vector<TileShape> shapes_;
  // Per item, the thumbnail its shape was made with (null for none; `shapes_thumbnails_` holds
  // it) and the part of the thumbnail map that holds its id.
  std::vector<const thumbs::Thumb*> shape_thumbs_;
  std::vector<uint8_t> thumb_parts_;
  // Per item, its id's hash (util::text_hash64).
  std::vector<uint64_t> id_hashes_;
  static_assert(model::ThumbMemo::kShards <= UINT8_MAX + 1);
  // The heights of the shapes at `heights_width_`, kept with the shapes once asked for. Counts
  // their changes, so that what is made from them can tell; the last changed none before
  // `heights_from_`.
  float heights_width_ = 0;
  std::vector<float> heights_;
  uint64_t heights_made_ = 0;
  size_t heights_from_ = 0;
  uint64_t packed_heights_ = 0;
  float packed_width_ = 0;
  Columns packed_columns_;
  Packed packed_;
  // How far the last packing was asked to reach.
  float packed_through_ = 0;
  Made made_;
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
  // Count the packings and timeline layouts made, so that what is made from them can tell. The
  // cards' rectangles in the spots are those of the packing before `rects_from_` (while
  // `spot_rects_` tells that the spots hold the cards').
  uint64_t packed_made_ = 0;
  size_t rects_from_ = 0;
  uint64_t timeline_made_ = 0;
  // The timeline's layout, what it was made from, and its buffers.
  TimelineLayout timeline_;
  uint64_t timeline_heights_ = 0;
  float timeline_width_ = 0;
  Columns timeline_columns_;
  uint64_t timeline_groups_ = 0;
  Packed group_packed_;
  std::vector<float> group_heights_;
  // Counts the day groupings made.
  uint64_t groups_made_ = 0;
};

}  // namespace views
