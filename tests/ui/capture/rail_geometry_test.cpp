/*
 * Checks the rail's geometry as plain calculations: slot centres, panel sizes, which slot a point
 * hits, how far the pointer may stray, and where the panel goes on a screen. The tests pass
 * hand-made layouts, circles or lists, and compare the results with worked numbers, so no window
 * is needed. Slot centres are checked first because the hit tests use them as input points.
 */
#include "ui/capture/rail_geometry.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

using rail::RailLayout;

constexpr float kPi = std::numbers::pi_v<float>;

// An 8-slot rail: radius 112, centre (150, 150).
const RailLayout kEight{true, false, 112, 8, 1};
// A crowded rail: its slots are discs (no arc between the round ends).
const RailLayout kCrowded{true, false, 72, 8, 1};

// Screen y grows downwards, so -π/2 is the top and growing angles run clockwise: radius 112 at
// -π/2 gives (150, 38).
kit::Point at_angle(float radius, float angle) {
  return {150 + radius * std::cos(angle), 150 + radius * std::sin(angle)};
}

TEST(RailGeometry, SlotCentresAndPanelSizes) {
  EXPECT_EQ(rail::panel_size(kEight), (kit::Size{300, 362}));
  const kit::Point top = rail::slot_center(kEight, 0);
  EXPECT_FLOAT_EQ(top.x, 150);
  EXPECT_FLOAT_EQ(top.y, 38);
  const kit::Point right = rail::slot_center(kEight, 2);  // clockwise on the screen
  EXPECT_NEAR(right.x, 262, 1e-3);
  EXPECT_NEAR(right.y, 150, 1e-3);

  // Before scaling, a list is 224 wide and 48 per slot plus 12 high, so three slots at 0.5 give
  // 112 × 78. Centres lie 30 from one side; with the second flag set it is the right side, and
  // (224 - 30) / 2 = 97.
  const RailLayout list{false, true, 0, 3, 0.5f};
  EXPECT_EQ(rail::panel_size(list), (kit::Size{112, 78}));
  EXPECT_EQ(rail::slot_center(list, 1), (kit::Point{97, 39}));
  EXPECT_EQ(rail::slot_center({false, false, 0, 3, 1}, 2), (kit::Point{30, 126}));
}

TEST(RailGeometry, StrictHitAndAimTolerance) {
  // The angle from one slot to the next, 45 degrees; slot 0 sits at the top.
  const float g = 2 * kPi / 8;
  const float top = -kPi / 2;
  struct Case {
    const char* what;
    RailLayout layout;
    kit::Point at;
    // Expected from slot_at, which accepts only the slot itself; the next field is for slot_near,
    // which also accepts points a little way off.
    std::optional<size_t> strict;
    std::optional<size_t> near;
  };
  // The two gap cases lie 0.02 rad either side of the midpoint between slots 0 and 1, so the
  // nearer slot changes there. Outwards, slot_near still answers at 33 px but no longer at 36.
  const Case cases[] = {
      {"slot 2's centre", kEight, rail::slot_center(kEight, 2), 2, 2},
      {"the gap, just before its middle", kEight, at_angle(112, top + g / 2 - 0.02f), std::nullopt,
       0},
      {"the gap, just past its middle", kEight, at_angle(112, top + g / 2 + 0.02f), std::nullopt,
       1},
      {"33 px outside at slot 2", kEight, at_angle(112 + 33, top + 2 * g), std::nullopt, 2},
      {"29 px inside at slot 5", kEight, at_angle(112 - 29, top + 5 * g), 5, 5},
      {"36 px outside", kEight, at_angle(112 + 36, top + 2 * g), std::nullopt, std::nullopt},
      {"the centre", kEight, {150, 150}, std::nullopt, std::nullopt},
      {"wrap: just left of the top", kEight, at_angle(112, top - 0.05f), 0, 0},
      {"a crowded rail's round end", kCrowded, rail::slot_center(kCrowded, 0) + kit::Point{20, 0},
       0, 0},
      {"not finite", kEight, {NAN, 10}, std::nullopt, std::nullopt},
      {"no slots", {true, false, 112, 0, 1}, {150, 38}, std::nullopt, std::nullopt},
      {"list row 1", {false, false, 0, 3, 1}, {30, 80}, 1, 1},
      {"list 33 px right of the column", {false, false, 0, 3, 1}, {63, 80}, std::nullopt, 1},
      {"list above the capsule", {false, false, 0, 3, 1}, {30, -6}, std::nullopt, std::nullopt},
      {"list, scaled", {false, true, 0, 3, 0.5f}, {97, 63}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rail::slot_at(c.layout, c.at.x, c.at.y), c.strict);
    EXPECT_EQ(rail::slot_near(c.layout, c.at.x, c.at.y), c.near);
  }
}

TEST(RailGeometry, KeepsOpenWithUnscaledSlack) {
  const RailLayout list{false, false, 0, 3, 0.5f};  // 112 × 78
  struct Case {
    RailLayout layout;
    float x, y;
    bool keeps;
  };
  // The limits are inclusive. The circle is measured from its centre, 198 px at most. The list
  // allows 56 px on each side whatever its scale, so 112 + 56 = 168 keeps it open and 169 does
  // not.
  const Case cases[] = {
      {kEight, 150 + 198, 150, true},  {kEight, 150 + 199, 150, false},
      {kEight, 150, 150, true},        {list, -56, -56, true},
      {list, 112 + 56, 78 + 56, true}, {list, 112 + 57, 0, false},
      {list, 0, -57, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rail::keeps_open(c.layout, c.x, c.y), c.keeps) << c.x << ", " << c.y;
  }
}

TEST(RailGeometry, PlacesTheRailOrTheListOnTheScreen) {
  const kit::Bounds screen{{0, 0}, {1280, 900}};
  struct Case {
    const char* what;
    kit::Point at;
    size_t n;
    kit::Bounds visible;
    RailLayout layout;
    kit::Bounds frame;
  };
  // The circle's centre goes on the pointer: 640 - 150 = 490. A list stands 14 px beside the
  // pointer, centred on its height: 640 + 14 = 654 and 450 - 204 / 2 = 348; to the left, 1250 - 14
  // - 224 = 1012. Clamping keeps an 8 px margin, so on the 300 px wide screen the list starts at
  // 300 - 8 - 224 = 68.
  const Case cases[] = {
      {"a rail centred on the pointer", {640, 450}, 8, screen, kEight, {{490, 300}, {300, 362}}},
      {"4 slots: always a list",
       {640, 450},
       4,
       screen,
       {false, false, 0, 4, 1},
       {{654, 348}, {224, 204}}},
      {"near the right edge: a list to the left",
       {1250, 450},
       8,
       screen,
       {false, true, 0, 8, 1},
       {{1012, 252}, {224, 396}}},
      {"pushed under the pointer: the other side",
       {200, 450},
       3,
       {{0, 0}, {300, 900}},
       {false, false, 0, 3, 1},
       {{68, 372}, {224, 156}}},
      {"near the top: clamped into the margin",
       {100, 20},
       3,
       screen,
       {false, false, 0, 3, 1},
       {{114, 8}, {224, 156}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rail::Placement p = rail::place_rail(c.at, c.n, c.visible);
    EXPECT_EQ(p.layout, c.layout);
    EXPECT_EQ(p.frame, c.frame);
  }
  // A short screen scales the list down to fit its height.
  const rail::Placement small = rail::place_rail({640, 50}, 8, {{0, 0}, {1280, 100}});
  // The two 8 px margins leave 100 - 16 = 84 px for a list that is 396 px high unscaled.
  EXPECT_NEAR(small.layout.scale, 84.f / 396, 1e-5);
  EXPECT_NEAR(small.frame.size.height, 84, 1e-3);
}

TEST(RailGeometry, TheScreenUnderThePointer) {
  const std::vector<desktop::ScreenFrames> screens{
      {{{0, 0}, {1280, 900}}, {{0, 30}, {1280, 870}}},
      {{{1280, 0}, {1920, 1080}}, {{1280, 0}, {1920, 1040}}}};
  EXPECT_EQ(rail::visible_frame_at(screens, {1280, 500}), screens[0].visible);  // edge: first
  EXPECT_EQ(rail::visible_frame_at(screens, {1500, 500}), screens[1].visible);
  // A pointer on no screen falls back to the first one; with no screens at all, a fixed frame is
  // returned.
  EXPECT_EQ(rail::visible_frame_at(screens, {-50, -50}), screens[0].visible);
  EXPECT_EQ(rail::visible_frame_at({}, {700, 500}), (kit::Bounds{{100, 100}, {1200, 800}}));
}

}  // namespace
