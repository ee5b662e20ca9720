// The body's memos between frames: tile shapes made again for the items or the thumbnails that
// change, heights and packing made again from what changed or when the width or the columns
// change, one id list while the ids stay, spot ids written only when missing; and the flat
// packing and selection index giving what the plain rules give.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/numbered_name.h"
#include "ui/views/body_layout.h"
#include "ui/views/body_memo.h"
#include "ui/views/masonry.h"
#include "ui/views/tile_heights.h"

namespace views {
namespace {

records::ItemPtr picture(const std::string& id) {
  auto item = std::make_shared<records::Item>();
  item->id = id;
  item->kind = records::ItemKind::Image;
  return item;
}

model::ThumbMemoPtr thumbnails_of(const std::string& id, uint32_t width, uint32_t height) {
  auto memo = std::make_shared<model::ThumbMemo>();
  auto thumb = std::make_shared<thumbs::Thumb>();
  thumb->width = width;
  thumb->height = height;
  memo->set(id, thumb);
  return memo;
}

TEST(BodyMemo, ShapesFollowTheItemsAndTheThumbnails) {
  BodyMemo memo;
  std::vector<records::ItemPtr> items{picture("a"), picture("b")};
  const model::ThumbMemoPtr wide = thumbnails_of("a", 200, 100);
  EXPECT_EQ(shape_height(memo.shapes(items, wide)[0], 200), 100);
  EXPECT_EQ(shape_height(memo.shapes(items, wide)[1], 200), 200) << "no thumbnail: square";

  // Another thumbnail map (the model copies it on a change) is read again.
  EXPECT_EQ(shape_height(memo.shapes(items, thumbnails_of("a", 100, 200))[0], 200), 400);

  // New items under the same thumbnails are read once told.
  const model::ThumbMemoPtr tall_b = thumbnails_of("b", 100, 100);
  memo.shapes(items, tall_b);
  items.insert(items.begin(), picture("c"));
  EXPECT_EQ(memo.shapes(items, tall_b).size(), 2u) << "kept until the items are said to change";
  memo.items_changed();
  EXPECT_EQ(memo.shapes(items, tall_b).size(), 3u);
}

// A list long enough to be shaped on several threads gets every item's own shape, in order.
TEST(BodyMemo, ALongListIsShapedAndListedItemByItem) {
  constexpr size_t kItems = 70'001;
  std::vector<records::ItemPtr> items;
  auto memo_of_thumbs = std::make_shared<model::ThumbMemo>();
  for (size_t i = 0; i < kItems; ++i) {
    items.push_back(picture(test_support::numbered_name("p", i)));
    if (i % 7 == 0) {
      auto thumb = std::make_shared<thumbs::Thumb>();
      thumb->width = 100;
      thumb->height = static_cast<uint32_t>(50 + i % 170);
      memo_of_thumbs->set(items.back()->id, thumb);
    }
  }
  BodyMemo memo;
  const std::vector<TileShape>& shapes = memo.shapes(items, memo_of_thumbs);
  ASSERT_EQ(shapes.size(), kItems);
  for (size_t i = 0; i < kItems; ++i) {
    const float expected = i % 7 == 0 ? 2.0f * static_cast<float>(50 + i % 170) : 200.0f;
    ASSERT_FLOAT_EQ(shape_height(shapes[i], 200), expected) << i;
  }
  const LayoutIds& ids = memo.ids(items);
  ASSERT_EQ(ids->size(), kItems);
  for (size_t i = 0; i < kItems; ++i) ASSERT_EQ((*ids)[i], items[i]->id) << i;
}

TEST(BodyMemo, HeightsAndPackingFollowTheShapesTheWidthAndTheColumns) {
  BodyMemo memo;
  std::vector<records::ItemPtr> items{picture("a"), picture("b"), picture("c")};
  const model::ThumbMemoPtr wide = thumbnails_of("a", 200, 100);
  const Columns two{2, 200};
  EXPECT_EQ(memo.heights(items, wide, 200), (std::vector<float>{100, 200, 200}));
  EXPECT_EQ(memo.packed(memo.heights(items, wide, 200), two).height,
            pack({100, 200, 200}, two).height);

  EXPECT_EQ(memo.heights(items, wide, 100), (std::vector<float>{50, 100, 100})) << "width";
  const Columns three{3, 100};
  const Packed& at_three = memo.packed(memo.heights(items, wide, 100), three);
  EXPECT_EQ(at_three.points, pack({50, 100, 100}, three).points) << "columns";

  const model::ThumbMemoPtr tall = thumbnails_of("b", 100, 200);
  EXPECT_EQ(memo.heights(items, tall, 100), (std::vector<float>{100, 200, 100})) << "thumbnails";
  EXPECT_EQ(memo.packed(memo.heights(items, tall, 100), three).height, 200);

  items.push_back(picture("d"));
  memo.items_changed();
  EXPECT_EQ(memo.packed(memo.heights(items, tall, 100), three).points.size(), 4u) << "items";
}

// Where `after` differs from `before`, as a listing tells it: a stretch a little wider than the
// items that differ.
ListPatch patch_between(const std::vector<records::ItemPtr>& before,
                        const std::vector<records::ItemPtr>& after) {
  constexpr size_t kWider = 5;
  const size_t least = std::min(before.size(), after.size());
  size_t front = 0;
  while (front < least && before[front] == after[front]) ++front;
  size_t back = 0;
  while (back < least - front && before[before.size() - 1 - back] == after[after.size() - 1 - back])
    ++back;
  front -= std::min(front, kWider);
  back -= std::min(back, kWider);
  return {front, before.size() - front - back, after.size() - front - back};
}

// A library's items and thumbnails, and the cards' columns, changed one way after another as
// snapshots and thumbnail maps change them: after each change the heights, the packing and the
// ids equal those made from scratch, while the memo made again the shapes of the changed items
// only and packed from the first tile whose height changed; the same when the memo is told
// where the items changed.
TEST(BodyMemo, AChangeMakesAgainWhatItChangedOnly) {
  constexpr size_t kItems = 3000;
  constexpr size_t kAt = kItems / 2;
  struct State {
    std::vector<records::ItemPtr> items;
    model::ThumbMemoPtr thumbnails;
    Columns columns{3, 200};
  };
  State start;
  auto thumbnails = std::make_shared<model::ThumbMemo>();
  for (size_t i = 0; i < kItems; ++i) {
    start.items.push_back(picture(test_support::numbered_name("p", i)));
    auto thumb = std::make_shared<thumbs::Thumb>();
    thumb->width = 100;
    thumb->height = static_cast<uint32_t>(50 + i % 170);
    thumbnails->set(start.items.back()->id, thumb);
  }
  start.thumbnails = thumbnails;
  // A new map, as the model makes one, with `id`'s thumbnail of that height.
  auto with_thumbnail = [](const model::ThumbMemoPtr& before, const std::string& id,
                           uint32_t height) {
    auto after = std::make_shared<model::ThumbMemo>(*before);
    auto thumb = std::make_shared<thumbs::Thumb>();
    thumb->width = 100;
    thumb->height = height;
    after->set(id, thumb);
    return after;
  };
  auto without_thumbnail = [](const model::ThumbMemoPtr& before, const std::string& id) {
    auto after = std::make_shared<model::ThumbMemo>(*before);
    after->erase(id);
    return after;
  };
  // The thumbnails of `a` and `b` trade places: the same objects, under each other's id.
  auto traded = [](const model::ThumbMemoPtr& before, const std::string& a, const std::string& b) {
    auto after = std::make_shared<model::ThumbMemo>(*before);
    const std::shared_ptr<const thumbs::Thumb> was_a = *before->find(a);
    after->set(a, *before->find(b));
    after->set(b, was_a);
    return after;
  };
  // The item at `i` as a new snapshot has it after its picture text was read.
  auto with_text = [](std::vector<records::ItemPtr>& items, size_t i) {
    auto item = std::make_shared<records::Item>(*items[i]);
    item->ocrText = "words read in the picture";
    items[i] = item;
  };

  struct Case {
    const char* name;
    std::function<void(State&)> change;
    uint64_t shapes;  // made again
    uint64_t packed;  // tiles placed again
  };
  const Case cases[] = {
      {"the same items again", [](State& s) { s.items = std::vector(s.items); }, 0, 0},
      {"one thumbnail",
       [&](State& s) { s.thumbnails = with_thumbnail(s.thumbnails, s.items[kAt]->id, 400); }, 1,
       kItems - kAt},
      {"one picture text", [&](State& s) { with_text(s.items, kAt); }, 1, 0},
      {"a thumbnail gone",
       [&](State& s) { s.thumbnails = without_thumbnail(s.thumbnails, s.items[kAt]->id); }, 1,
       kItems - kAt},
      {"a first thumbnail",
       [&](State& s) { s.thumbnails = with_thumbnail(s.thumbnails, s.items[kAt]->id, 60); }, 1,
       kItems - kAt},
      {"two thumbnails traded",
       [&](State& s) { s.thumbnails = traded(s.thumbnails, s.items[20]->id, s.items[30]->id); }, 2,
       kItems - 20},
      {"a thumbnail of an item not shown",
       [&](State& s) { s.thumbnails = with_thumbnail(s.thumbnails, "elsewhere", 60); }, 0, 0},
      {"two thumbnails and a text at once",
       [&](State& s) {
         s.thumbnails = with_thumbnail(s.thumbnails, s.items[kAt + 1]->id, 300);
         s.thumbnails = with_thumbnail(s.thumbnails, s.items[10]->id, 30);
         with_text(s.items, kAt + 2);
       },
       3, kItems - 10},
      {"an item added at the top",
       [](State& s) { s.items.insert(s.items.begin(), picture("added")); }, 1, kItems + 1},
      {"an item removed",
       [](State& s) { s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(kAt)); }, 0,
       kItems - kAt},
      {"an item added and another removed",
       [](State& s) {
         s.items.erase(s.items.begin() + 100);
         s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(kAt), picture("between"));
       },
       1, kItems - 100},
      {"the width", [](State& s) { s.columns.width = 150; }, 0, kItems},
      {"the columns", [](State& s) { s.columns.count = 5; }, 0, kItems},
  };

  for (const bool told : {false, true}) {
    SCOPED_TRACE(told ? "told where" : "compared");
    State state = start;
    std::vector<records::ItemPtr> shown;
    BodyMemo memo;
    Spots spots;
    auto lay_out = [&] {
      memo.items_changed(told && !shown.empty() ? std::optional(patch_between(shown, state.items))
                                                : std::nullopt);
      shown = state.items;
      const std::vector<float>& heights =
          memo.heights(state.items, state.thumbnails, state.columns.width);
      const Packed& packed = memo.packed(heights, state.columns);
      const std::vector<float> fresh =
          tile_heights(state.items, *state.thumbnails, state.columns.width);
      EXPECT_EQ(heights, fresh);
      const Packed whole = pack(fresh, state.columns);
      EXPECT_EQ(packed.points, whole.points);
      EXPECT_EQ(packed.height, whole.height);
      std::vector<std::string_view> ids;
      for (const records::ItemPtr& item : state.items) ids.push_back(item->id);
      EXPECT_EQ(*memo.ids(state.items), ids);
      // The spots hold the whole packing's rectangles.
      memo.cards_spots(memo.ids(state.items), heights, state.columns.width, {kBodyPadX, 0}, spots);
      ASSERT_EQ(spots.size(), fresh.size());
      for (size_t i = 0; i < fresh.size(); ++i) {
        const Spot expected{whole.points[i].x + kBodyPadX, whole.points[i].y, state.columns.width,
                            fresh[i]};
        ASSERT_EQ(spots[i].second, expected) << i;
      }
    };
    lay_out();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const BodyMemo::Made before = memo.made();
      c.change(state);
      lay_out();
      EXPECT_EQ(memo.made().shapes - before.shapes, c.shapes);
      EXPECT_EQ(memo.made().packed - before.packed, c.packed);
    }
  }
}

// Packing again from a tile, after the heights from there on changed (and their count), gives
// the whole packing, for any columns.
TEST(BodyMemo, PackingFromATileMatchesTheWholePacking) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> height(0, 500);
  for (size_t columns : {1u, 2u, 5u, 8u, 11u}) {
    SCOPED_TRACE(columns);
    const Columns layout{columns, 173};
    std::vector<float> heights(300);
    for (float& h : heights) h = std::round(height(random) * 4) / 4;
    Packed packed = pack(heights, layout);
    for (int change = 0; change < 40; ++change) {
      const size_t first = std::uniform_int_distribution<size_t>(0, heights.size())(random);
      heights.resize(std::uniform_int_distribution<size_t>(first, first + 200)(random));
      for (size_t i = first; i < heights.size(); ++i) {
        if (random() % 3 == 0) heights[i] = std::round(height(random) * 4) / 4;
      }
      pack_from(heights, layout, first, packed);
      const Packed whole = pack(heights, layout);
      ASSERT_EQ(packed.points, whole.points) << change;
      ASSERT_EQ(packed.height, whole.height) << change;
    }
  }
}

TEST(BodyMemo, OneIdListWhileTheIdsStay) {
  BodyMemo memo;
  const std::vector<records::ItemPtr> items{picture("a"), picture("b")};
  const LayoutIds first = memo.ids(items);
  ASSERT_EQ(*first, (std::vector<std::string_view>{"a", "b"}));

  // A new snapshot with the same ids keeps the list; another order makes a new one.
  memo.items_changed();
  EXPECT_EQ(memo.ids({picture("a"), picture("b")}), first);
  memo.items_changed();
  const LayoutIds turned = memo.ids({picture("b"), picture("a")});
  EXPECT_NE(turned, first);
  EXPECT_EQ(*turned, (std::vector<std::string_view>{"b", "a"}));
}

// Selecting all the same items again shares the list and its table; a change to one selection
// leaves the memo's and the next Select All whole.
TEST(BodyMemo, AllSelectedIsSharedUntilEitherChanges) {
  BodyMemo memo;
  const std::vector<records::ItemPtr> items{picture("a"), picture("b"), picture("c")};
  Selection first = memo.all_selected(items);
  const Selection again = memo.all_selected(items);
  ASSERT_EQ(first, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(first.shared(), again.shared()) << "made once for the id list";

  EXPECT_EQ(first.erase("b"), 1u);
  first.push_back("d");
  EXPECT_EQ(first, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_TRUE(first.contains("d"));
  EXPECT_FALSE(first.contains("b"));
  const Selection after = memo.all_selected(items);
  EXPECT_EQ(after, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(after.contains("b"));
  EXPECT_FALSE(after.contains("d"));

  // Other ids: a new list and table.
  memo.items_changed();
  const Selection turned = memo.all_selected({picture("c"), picture("a")});
  EXPECT_EQ(turned, (std::vector<std::string>{"c", "a"}));
  EXPECT_FALSE(turned.contains("b"));
}

TEST(BodyMemo, SpotIdsAreWrittenWhenTheSpotsDoNotHoldThem) {
  BodyMemo memo;
  const LayoutIds ids = memo.ids({picture("a"), picture("b"), picture("c")});
  Spots spots;
  memo.spot_ids(ids, spots);
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_EQ(spots[2].first, "c");

  // Another writer changed them: an end entry, or the whole list in place.
  spots.back().first = "z";
  memo.spot_ids(ids, spots);
  EXPECT_EQ(spots.back().first, "c");
  memo.forget_spot_ids();
  spots[1].first = "y";
  memo.spot_ids(ids, spots);
  EXPECT_EQ(spots[1].first, "b");
  spots.clear();
  memo.spot_ids(ids, spots);
  EXPECT_EQ(spots.size(), 3u);
}

// The cards' rectangles stay between frames that only scroll, and follow the packing, the width,
// the offset and any other view that wrote the spots meanwhile.
TEST(BodyMemo, CardsSpotsFollowThePackingAndOtherWriters) {
  BodyMemo memo;
  const std::vector<records::ItemPtr> items{picture("a"), picture("b"), picture("c")};
  const model::ThumbMemoPtr wide = thumbnails_of("a", 200, 100);
  const LayoutIds ids = memo.ids(items);
  Spots spots;
  auto frame = [&](float width, kit::Point offset) {
    const std::vector<float>& heights = memo.heights(items, wide, width);
    const Packed& packed = memo.packed(heights, Columns{2, width});
    memo.cards_spots(ids, heights, width, offset, spots);
    std::vector<Spot> expected;
    for (size_t i = 0; i < heights.size(); ++i) {
      expected.push_back(
          {packed.points[i].x + offset.x, packed.points[i].y + offset.y, width, heights[i]});
    }
    return expected;
  };
  auto rects = [&] {
    std::vector<Spot> out;
    for (const auto& [id, spot] : spots) out.push_back(spot);
    return out;
  };

  EXPECT_EQ(rects(), frame(200, {10, 20}));
  EXPECT_EQ(rects(), frame(200, {10, 20})) << "the same frame again";
  EXPECT_EQ(rects(), frame(100, {10, 20})) << "width";
  EXPECT_EQ(rects(), frame(100, {12, 20})) << "offset";

  // The list wrote its rows into the same entries; the cards write theirs back.
  memo.spot_ids(ids, spots);
  list_spot_rects(spots);
  EXPECT_EQ(rects(), frame(100, {12, 20})) << "after the list";
  // The board filled them and said so.
  spots[0].second = Spot{1, 2, 3, 4};
  memo.forget_spot_ids();
  EXPECT_EQ(rects(), frame(100, {12, 20})) << "after the board";
  // Cleared by the body.
  spots.clear();
  EXPECT_EQ(rects(), frame(100, {12, 20})) << "after a clear";
  EXPECT_EQ(spots[2].first, "c");

  // The timeline's layout, then its spots, at the same width and ids: its own rectangles, also
  // when it is asked again, and the cards' after it.
  auto timeline_frame = [&](float width) {
    const std::vector<float>& heights = memo.heights(items, wide, width);
    const Columns columns{2, width};
    const TimelineLayout& layout = memo.timeline(memo.groups(items), heights, columns);
    const TimelineLayout fresh = timeline_layout(memo.groups(items), heights, columns);
    EXPECT_EQ(layout.points, fresh.points);
    EXPECT_EQ(layout.group_tops, fresh.group_tops);
    memo.timeline_spots(ids, heights, width, spots);
    std::vector<Spot> expected;
    for (size_t i = 0; i < heights.size(); ++i) {
      expected.push_back({fresh.points[i].x, fresh.points[i].y, width, heights[i]});
    }
    return expected;
  };
  EXPECT_EQ(rects(), timeline_frame(100)) << "the timeline after the cards";
  EXPECT_EQ(rects(), timeline_frame(100)) << "the timeline again";
  EXPECT_EQ(rects(), timeline_frame(200)) << "the timeline at another width";
  EXPECT_EQ(rects(), frame(200, {0, 0})) << "the cards after the timeline";
  EXPECT_EQ(rects(), timeline_frame(200)) << "the timeline after the cards again";
}

// The cards pack only as far as a frame reaches: a new thumbnail costs the same in a library
// ten times as long, what is packed (and written into the spots) is what the whole packing
// gives, the tiles left out lie below the reach, and the rest is packed when asked for.
TEST(BodyMemo, APackingReachesAsFarAsAsked) {
  constexpr float kReach = 3000;
  const Columns columns{4, 200};
  struct Case {
    const char* change;
    size_t at;  // the tile whose thumbnail changes
  };
  const Case cases[] = {{"near the top", 10}, {"halfway down", SIZE_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    std::vector<uint64_t> costs;
    for (size_t count : {4'000u, 40'000u}) {
      SCOPED_TRACE(count);
      std::vector<records::ItemPtr> items;
      auto thumbnails = std::make_shared<model::ThumbMemo>();
      for (size_t i = 0; i < count; ++i) {
        items.push_back(picture(test_support::numbered_name("p", i)));
        auto thumb = std::make_shared<thumbs::Thumb>();
        thumb->width = 100;
        thumb->height = static_cast<uint32_t>(50 + i * 37 % 170);
        thumbnails->set(items.back()->id, thumb);
      }
      BodyMemo memo;
      Spots spots;
      const LayoutIds ids = memo.ids(items);
      model::ThumbMemoPtr shown = thumbnails;
      const auto frame = [&](float reach) -> const Packed& {
        const std::vector<float>& heights = memo.heights(items, shown, columns.width);
        const Packed& packed = memo.packed(heights, columns, reach);
        memo.cards_spots(ids, heights, columns.width, {kBodyPadX, 0}, spots);
        // As far as it was packed, it is the whole packing, in the spots too; the rest lies
        // below the reach.
        const std::vector<float> fresh = tile_heights(items, *shown, columns.width);
        const Packed whole = pack(fresh, columns);
        EXPECT_LT(packed.laid, count);
        for (size_t i = 0; i < count; ++i) {
          if (i >= packed.laid) {
            EXPECT_GT(whole.points[i].y, reach) << i;
            continue;
          }
          EXPECT_EQ(packed.points[i], whole.points[i]) << i;
          EXPECT_EQ(spots[i].second, (Spot{whole.points[i].x + kBodyPadX, whole.points[i].y,
                                           columns.width, fresh[i]}))
              << i;
        }
        // Estimated: the columns end within a tile of one another.
        EXPECT_NEAR(packed.height, whole.height,
                    *std::max_element(fresh.begin(), fresh.end()) + kTileGap);
        return packed;
      };
      frame(kReach);
      const uint64_t before = memo.made().packed;
      const size_t at = std::min(c.at, count / 2);
      auto changed = std::make_shared<model::ThumbMemo>(*thumbnails);
      auto thumb = std::make_shared<thumbs::Thumb>();
      thumb->width = 100;
      thumb->height = 400;
      changed->set(items[at]->id, thumb);
      shown = changed;
      frame(kReach);
      costs.push_back(memo.made().packed - before);
      // Further down (a scroll or a jump), then every tile (the keyboard).
      frame(kReach * 3);
      memo.lay_out_all(spots);
      const Packed whole = pack(tile_heights(items, *shown, columns.width), columns);
      EXPECT_EQ(memo.packed(memo.heights(items, shown, columns.width), columns).points,
                whole.points);
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(spots[i].second.y, whole.points[i].y) << i;
      }
    }
    EXPECT_EQ(costs[0], costs[1]) << "the same cost in a library ten times as long";
  }
}

// A large library's layout copies no id: the spots view into the memo's id list, and hold it
// for as long as they are kept.
TEST(BodyMemo, SpotsShareTheIdListAndKeepIt) {
  Spots spots;
  {
    BodyMemo memo;
    LayoutIds ids = memo.ids({picture("a-long-id-beyond-the-short-string-buffer"), picture("b")});
    memo.spot_ids(ids, spots);
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_EQ(spots[0].first.data(), (*ids)[0].data());
    EXPECT_EQ(spots.keep, ids);
  }
  // The memo and the list's other holders are gone; the spots still read their ids.
  EXPECT_EQ(spots[0].first, "a-long-id-beyond-the-short-string-buffer");
  EXPECT_EQ(spots[1].first, "b");
}

// The packing's points are those the masonry's column lists give, for any heights and columns.
TEST(BodyMemo, PackingMatchesTheMasonryLists) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> height(0, 500);
  for (size_t columns : {0u, 1u, 2u, 5u, 8u, 11u}) {
    SCOPED_TRACE(columns);
    std::vector<float> heights(257);
    for (float& h : heights) h = std::round(height(random) * 4) / 4;
    const Packed packed = pack(heights, Columns{columns, 173});
    const auto lists = masonry(heights, columns, kTileGap);
    float tallest = 0;
    for (size_t c = 0; c < lists.size(); ++c) {
      float y = 0;
      for (size_t i : lists[c]) {
        EXPECT_EQ(packed.points[i], (kit::Point{static_cast<float>(c) * (173 + kTileGap), y}));
        y += heights[i] + kTileGap;
      }
      if (!lists[c].empty()) tallest = std::max(tallest, y - kTileGap);
    }
    EXPECT_EQ(packed.height, tallest);
  }
}

}  // namespace
}  // namespace views
