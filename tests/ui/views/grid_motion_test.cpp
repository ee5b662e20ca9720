// Tile glides: which layout changes glide, where a tile is drawn on the way, and when the
// glides end.
#include <gtest/gtest.h>

#include "ui/views/body_layout.h"
#include "ui/views/grid_motion.h"

namespace views {
namespace {

using kit::milliseconds;
using kit::Point;

const kit::Instant t0 = kit::Instant{} + std::chrono::hours(1);
const views::Route all{views::Route::All{}};

TEST(GridMotion, RemovedItemsNeighboursGlideToTheirNewPlaces) {
  GridMotion motion;
  auto first = motion.place(all, true, {{"a", {0, 0}}, {"b", {200, 0}}, {"c", {400, 0}}}, t0);
  EXPECT_EQ(first.points, (std::vector<Point>{{0, 0}, {200, 0}, {400, 0}}));
  EXPECT_FALSE(first.running) << "the first frame of a route never glides";

  // b removed: c moves left; an added d appears at its place at once.
  const std::vector<TilePoint> after{{"a", {0, 0}}, {"c", {200, 0}}, {"d", {400, 0}}};
  auto start = motion.place(all, true, after, t0);
  EXPECT_EQ(start.points, (std::vector<Point>{{0, 0}, {400, 0}, {400, 0}}));
  EXPECT_TRUE(start.running);

  // Half-way in time, quintic ease-out: 1 − 0.5⁵ = 0.96875 of the way.
  auto half = motion.place(all, true, after, t0 + milliseconds(110));
  EXPECT_FLOAT_EQ(half.points[1].x, 400 + (200 - 400) * 0.96875f);
  EXPECT_EQ(half.points[2], (Point{400, 0}));
  EXPECT_TRUE(half.running);

  auto done = motion.place(all, true, after, t0 + milliseconds(220));
  EXPECT_EQ(done.points, (std::vector<Point>{{0, 0}, {200, 0}, {400, 0}}));
  EXPECT_FALSE(done.running);
  EXPECT_TRUE(motion.glides().empty()) << "ended glides are dropped";
}

TEST(GridMotion, OnlyMovesPastHalfAPixelGlide) {
  struct Case {
    const char* what;
    Point to;
    bool glides;
  };
  const Case cases[] = {
      {"0.5 px on both axes", {100.5f, 100.5f}, false},
      {"0.6 px on one axis", {100.6f, 100}, true},
      {"unmoved", {100, 100}, false},
  };
  for (const auto& c : cases) {
    GridMotion motion;
    motion.place(all, true, {{"a", {100, 100}}}, t0);
    auto placed = motion.place(all, true, {{"a", c.to}}, t0 + milliseconds(16));
    EXPECT_EQ(placed.running, c.glides) << c.what;
  }
}

TEST(GridMotion, RetargetsFromTheShownPoint) {
  GridMotion motion;
  motion.place(all, true, {{"a", {0, 0}}}, t0);
  motion.place(all, true, {{"a", {100, 0}}}, t0);
  const kit::Instant mid = t0 + milliseconds(55);
  const float shown = motion.current_positions({{"a", {100, 0}}}, mid).points[0].x;
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, 100);
  // The window grows again: the tile turns back from where it is drawn, not from 0 or 100.
  auto turned = motion.place(all, true, {{"a", {0, 0}}}, mid);
  EXPECT_FLOAT_EQ(turned.points[0].x, shown);
  EXPECT_EQ(motion.glides().at("a").from, (Point{shown, 0}));

  // A removed tile's glide goes with the next layout.
  motion.place(all, true, {{"b", {0, 0}}}, mid + milliseconds(16));
  EXPECT_TRUE(motion.glides().empty());
}

TEST(GridMotion, RouteChangesAndStoppedAnimationsPlaceAtOnce) {
  const views::Route inbox{views::Route::Inbox{}};
  GridMotion motion;
  motion.place(all, true, {{"a", {0, 0}}}, t0);
  motion.place(all, true, {{"a", {300, 0}}}, t0);
  ASSERT_FALSE(motion.glides().empty());

  auto other = motion.place(inbox, true, {{"a", {50, 0}}}, t0 + milliseconds(16));
  EXPECT_EQ(other.points[0], (Point{50, 0}));
  EXPECT_FALSE(other.running);
  auto back = motion.place(all, true, {{"a", {300, 0}}}, t0 + milliseconds(32));
  EXPECT_EQ(back.points[0], (Point{300, 0})) << "back on the route: in place at once";
  EXPECT_FALSE(back.running);

  // Kinds and collections are the same route only with the same kind or id.
  const views::Route images{views::Route::Kind{records::ItemKind::Image}};
  const views::Route videos{views::Route::Kind{records::ItemKind::Video}};
  motion.place(images, true, {{"a", {0, 0}}}, t0);
  EXPECT_FALSE(motion.place(videos, true, {{"a", {99, 0}}}, t0).running);

  GridMotion off;
  off.place(all, false, {{"a", {0, 0}}}, t0);
  auto still = off.place(all, false, {{"a", {200, 0}}}, t0);
  EXPECT_EQ(still.points[0], (Point{200, 0}));
  EXPECT_FALSE(still.running);
}

// A layout passed as one shared id list: frames with the same list compare by position; a new
// list (an item inserted before the gliding one) carries the glide over by id.
TEST(GridMotion, SharedIdListsKeepGlidesAcrossNewLists) {
  GridMotion motion;
  const LayoutIds ab = views::copied_layout_ids({"a", "b"});
  motion.place(all, true, ab, {{0, 0}, {200, 0}}, t0);
  const auto& moved = motion.place(all, true, ab, {{0, 0}, {0, 300}}, t0);
  EXPECT_EQ(moved.points[1], (Point{200, 0})) << "b starts its glide where it was";
  EXPECT_TRUE(moved.running);

  const LayoutIds cab = views::copied_layout_ids({"c", "a", "b"});
  const auto half =
      motion.place(all, true, cab, {{0, 0}, {0, 0}, {0, 300}}, t0 + milliseconds(110));
  EXPECT_EQ(half.points[0], (Point{0, 0})) << "a new item appears in place";
  EXPECT_FLOAT_EQ(half.points[2].x, 200 - 200 * 0.96875f) << "b glides on";
  EXPECT_FLOAT_EQ(half.points[2].y, 300 * 0.96875f);
  EXPECT_EQ(motion.glides().size(), 1u);
  EXPECT_EQ(motion.glides().count("b"), 1u);

  const auto done =
      motion.place(all, true, cab, {{0, 0}, {0, 0}, {0, 300}}, t0 + milliseconds(220));
  EXPECT_FALSE(done.running);
  EXPECT_TRUE(motion.glides().empty());
}

// With the band a frame builds, only the tiles it holds before or after their move glide: those
// far below it take their new places at once.
TEST(GridMotion, OnlyTilesInTheBandGlide) {
  const GlideBand band{0, 1000};
  struct Case {
    const char* what;
    float from_y;
    float to_y;
    bool glides;
  };
  const Case cases[] = {
      {"within the band", 100, 400, true},
      {"into the band from below it", 5000, 900, true},
      {"out of the band below it", 900, 5000, true},
      {"below the band before and after", 5000, 5300, false},
      {"above the band before and after", -3000, -2700, false},
  };
  for (const auto& c : cases) {
    GridMotion motion;
    const LayoutIds ids = views::copied_layout_ids({"a"});
    motion.place(all, true, ids, {{0, c.from_y}}, t0, band);
    const auto& placed = motion.place(all, true, ids, {{0, c.to_y}}, t0 + milliseconds(16), band);
    EXPECT_EQ(placed.running, c.glides) << c.what;
    EXPECT_EQ(motion.glides().size(), c.glides ? 1u : 0u) << c.what;
  }
}

// An add at the top of the cards as the model writes it: batches of new items, each a new layout
// packed again from the top, and a frame every 16 ms of the window's clock from the first batch
// until the tiles rest. In no frame is a tile of the built band drawn over another.
TEST(GridMotion, AnAddAtTheTopDrawsNoTileOverAnother) {
  const Columns columns{4, 200};
  const GlideBand band{0, 1800};
  const kit::Duration frame = milliseconds(16);
  constexpr size_t kShownBefore = 60;
  constexpr int kMostFrames = 200;
  // Tiles of many heights, each keeping its own.
  const auto height_of = [](size_t made) { return 60 + static_cast<float>(made * 37 % 170); };
  struct Case {
    const char* what;
    size_t batches;
    size_t each;
    kit::Duration apart;
  };
  const Case cases[] = {
      {"one batch", 1, 16, {}},
      {"batches faster than a glide", 8, 16, milliseconds(kTileGlideMs / 4)},
      {"batches of two faster than a glide", 8, 2, milliseconds(kTileGlideMs / 4)},
      {"one large batch", 1, 3000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The items shown, newest first, by the order they were made in.
    std::vector<size_t> shown;
    size_t made = 0;
    const auto add = [&](size_t count) {
      std::vector<size_t> fresh;
      for (size_t k = 0; k < count; ++k) fresh.insert(fresh.begin(), made++);
      shown.insert(shown.begin(), fresh.begin(), fresh.end());
    };
    LayoutIds ids;
    std::vector<float> heights;
    Packed packed;
    const auto lay_out = [&] {
      std::vector<std::string> texts;
      heights.clear();
      for (size_t n : shown) {
        texts.push_back("item " + std::to_string(n));
        heights.push_back(height_of(n));
      }
      ids = copied_layout_ids(std::move(texts));
      packed = pack(heights, columns);
    };
    add(kShownBefore);
    lay_out();
    GridMotion motion;
    kit::Instant now = t0;
    motion.place(all, true, ids, packed.points, now, band);

    size_t batches = 0;
    kit::Instant next_batch = now + frame;
    bool running = false;
    std::optional<std::string> overlap;
    for (int f = 0; f < kMostFrames && !overlap && (batches < c.batches || running); ++f) {
      now += frame;
      if (batches < c.batches && now >= next_batch) {
        add(c.each);
        lay_out();
        ++batches;
        next_batch += c.apart;
      }
      const GridMotion::Placed& placed =
          motion.place(all, true, ids, packed.points, now, band, packed.laid);
      running = placed.running;
      std::vector<size_t> drawn;
      for (size_t i = 0; i < packed.laid; ++i) {
        if (placed.points[i].y <= band.bottom) drawn.push_back(i);
      }
      for (size_t a = 0; a < drawn.size() && !overlap; ++a) {
        for (size_t b = a + 1; b < drawn.size() && !overlap; ++b) {
          const size_t i = drawn[a];
          const size_t j = drawn[b];
          const kit::Bounds one{placed.points[i], {columns.width, heights[i]}};
          const kit::Bounds other{placed.points[j], {columns.width, heights[j]}};
          if (one.intersects(other)) {
            overlap = std::string((*ids)[i]) + " over " + std::string((*ids)[j]) + " after " +
                      std::to_string(batches) + " batches, at " +
                      std::to_string(kit::to_milliseconds(now - t0)) + " ms";
          }
        }
      }
    }
    EXPECT_FALSE(overlap) << *overlap;
    if (overlap) continue;
    EXPECT_EQ(batches, c.batches);
    EXPECT_FALSE(running) << "the tiles come to rest";
  }
}

}  // namespace
}  // namespace views
