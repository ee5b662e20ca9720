// Tile glides: which layout changes glide, where a tile is drawn on the way, and when the
// glides end.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace views
