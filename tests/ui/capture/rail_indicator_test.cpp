#include "ui/capture/rail_indicator.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "kit/clock.h"

namespace {

using rail::Indicator;

constexpr auto kFrame = std::chrono::microseconds(1000000 / 60);

TEST(RailIndicator, OneSpringStep) {
  // From 0 towards 1, one step of 1/30 s (a longer gap counts as 1/30 s).
  for (auto gap : {std::chrono::microseconds(33333), std::chrono::microseconds(1000000)}) {
    Indicator ind;
    ind.target = 1;
    ind.visible = true;
    const kit::Instant t0{};
    EXPECT_TRUE(rail::step_indicator(ind, t0, false));  // the first step only starts the clock
    EXPECT_EQ(ind.position, 0);
    EXPECT_TRUE(rail::step_indicator(ind, t0 + gap, false));
    EXPECT_NEAR(ind.position, 0.1515, 1e-3);
    EXPECT_NEAR(ind.velocity, 7.50, 1e-2);
    EXPECT_NEAR(ind.opacity, 1 - std::exp(-1.0 / 30 / 0.07), 1e-4);
  }
}

TEST(RailIndicator, SettlesWithLittleOvershootOrSnaps) {
  Indicator ind;
  ind.target = 3;
  ind.visible = true;
  kit::Instant t{};
  float highest = 0;
  int frames = 0;
  while (rail::step_indicator(ind, t, false)) {
    highest = std::max(highest, ind.position);
    t += kFrame;
    ASSERT_LT(++frames, 120) << "still moving after 2 s";
  }
  EXPECT_GT(frames, 20);
  EXPECT_LT(highest, 3 * 1.03f);  // a damping ratio of 0.78 overshoots by about 2 %
  EXPECT_NEAR(ind.position, 3, 5e-4);

  ind.target = 0;
  ind.visible = false;
  EXPECT_FALSE(rail::step_indicator(ind, t + kFrame, true));
  EXPECT_EQ(ind.position, 0);
  EXPECT_EQ(ind.velocity, 0);
  EXPECT_EQ(ind.opacity, 0);
}

TEST(RailIndicator, RetargetTakesTheShortWayRound) {
  struct Case {
    float position;
    float opacity;
    size_t to;
    bool wraps;
    float after;
  };
  const Case cases[] = {
      {7, 1, 0, true, -1},    // last to first: one step forward
      {0, 1, 7, true, 8},     // first to last: one step back
      {2, 1, 5, true, 2},     // less than half a turn: as it is
      {0, 1, 4, true, 8},     // half a turn rounds away from zero
      {7, 1, 0, false, 7},    // a list never wraps
      {5, 0.005f, 1, true, 1},  // faded out: starts at the slot
  };
  for (const Case& c : cases) {
    Indicator ind;
    ind.position = c.position;
    ind.opacity = c.opacity;
    rail::retarget(ind, c.to, 8, c.wraps);
    EXPECT_EQ(ind.target, static_cast<float>(c.to));
    EXPECT_TRUE(ind.visible);
    EXPECT_EQ(ind.position, c.after) << c.position << " → " << c.to;
  }
}

}  // namespace
