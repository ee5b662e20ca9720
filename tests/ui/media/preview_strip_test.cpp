#include "ui/media/preview_strip.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using preview_strip::Strip;
using preview_strip::StripState;

constexpr float kStripPage = 1000;

kit::Instant strip_at(double ms) {
  return kit::Instant{} + kit::milliseconds(1'000'000 + ms);
}

TEST(PreviewStrip, DraggingFollowsTheFingersAndResistsPastBothEnds) {
  struct Case {
    const char* what;
    float start, drag, expected;
  };
  const Case cases[] = {
      {"inside the strip the raw position", 2, 0.5f, 1.5f},
      {"three pages past the last", 4, -3, 4 + (1 - 1 / 2.65f)},
      {"one page before the first", 0, 1, -(1 - 1 / 1.55f)},
      {"very far stays within a page of the end", 4, -1000, 4.998f},
  };
  for (const Case& c : cases) {
    const Strip strip = Strip::Dragging{c.start, c.drag, {}};
    EXPECT_NEAR(strip.position(kStripPage, strip_at(0), 4), c.expected, 1e-3) << c.what;
  }
  EXPECT_NEAR(Strip(Strip::Dragging{4, -3, {}}).position(kStripPage, strip_at(0), 4) - 4, 0.623f,
              1e-3);
}

TEST(PreviewStrip, VelocityUsesTheLastHundredMillisecondsOverAtLeastSixteen) {
  const preview_strip::Samples samples = {
      {strip_at(0), 50}, {strip_at(150), 10}, {strip_at(180), 20}, {strip_at(190), 5}};
  // Only the samples at most 100 ms old count, over the age of the oldest of them.
  EXPECT_FLOAT_EQ(preview_strip::velocity(samples, strip_at(200)), 35.0f / 50);
  // A single fresh sample divides by 16 ms.
  EXPECT_FLOAT_EQ(preview_strip::velocity({{strip_at(200), 8}}, strip_at(200)), 0.5f);
  EXPECT_FLOAT_EQ(preview_strip::velocity({}, strip_at(200)), 0);
}

TEST(PreviewStrip, ReleaseGlidesOrSpringsToThePageTheSwipeChose) {
  struct Case {
    const char* what;
    float start, drag;
    preview_strip::Samples samples;  // at ms from 0, released at 100
    float current;
    float target;
    bool glide;
  };
  const Case cases[] = {
      {"a slow release near 2.4 goes to page 2", 2, -0.4f, {{strip_at(90), -2}}, 2, 2, false},
      {"a flick that projects onto the current page still turns it",
       2,
       -0.01f,
       {{strip_at(84), -24}},
       2,
       3,
       true},
      {"fingers stopped past the first item spring back to 0", 0, 0.5f, {}, 0, 0, false},
      {"a quick flick far along glides there", 1, -0.2f, {{strip_at(84), -160}}, 1, 4, true},
      {"a projection past the last page is held at the last",
       3.5f,
       -0.3f,
       {{strip_at(84), -640}},
       4,
       4,
       false},
  };
  for (const Case& c : cases) {
    Strip strip = Strip::Dragging{c.start, c.drag, c.samples};
    const float target = strip.release(kStripPage, strip_at(100), 4, c.current);
    EXPECT_FLOAT_EQ(target, c.target) << c.what;
    EXPECT_EQ(std::holds_alternative<Strip::Glide>(strip.value), c.glide) << c.what;
    EXPECT_FALSE(strip.dragging()) << c.what;
    // Whatever it chose, it ends on the target.
    EXPECT_NEAR(strip.position(kStripPage, strip_at(2200), 4), target, 1e-3) << c.what;
    EXPECT_TRUE(strip.settled(strip_at(2200))) << c.what;
  }
}

TEST(PreviewStrip, AGlideOutsideItsDurationsBecomesASpring) {
  // 2 × d / vp: a page at 0.02 pages/ms takes 100 ms, at 0.001 pages/ms 2 s. Two items, so
  // the one page is all there is to go.
  for (const float speed : {20.0f, 1.0f}) {
    Strip strip = Strip::Dragging{0, 0, {{strip_at(100), -speed * 16}}};
    EXPECT_EQ(strip.release(kStripPage, strip_at(100), 1, 0), 1) << speed;
    EXPECT_TRUE(std::holds_alternative<Strip::Spring>(strip.value)) << speed;
  }
}

TEST(PreviewStrip, ASpringSettlesAfterAbout455MillisecondsAndNeverLastsBeyondTwoSeconds) {
  const Strip rest = Strip::Spring{0, 1, 0, strip_at(0)};
  EXPECT_FALSE(rest.settled(strip_at(454)));
  EXPECT_TRUE(rest.settled(strip_at(455)));
  // One so far out that it is still moving when the limit stops it.
  const Strip wild = Strip::Spring{0, 1e20f, 0, strip_at(0)};
  EXPECT_FALSE(wild.settled(strip_at(1999)));
  EXPECT_TRUE(wild.settled(strip_at(2000)));
  // It moves the strip from the offset towards the target.
  EXPECT_FLOAT_EQ(rest.position(kStripPage, strip_at(0), 4), 1);
  EXPECT_LT(std::abs(rest.position(kStripPage, strip_at(300), 4)), 0.02f);
}

TEST(PreviewStrip, PushesMoveOnlyADragAndAFastStripNeedsALongerSwipe) {
  StripState state{"a", Strip::Dragging{1, 0, {}}, strip_at(0), kStripPage, 0};
  state.push(-100, strip_at(10));
  EXPECT_NEAR(state.strip.position(kStripPage, strip_at(10), 4), 1.1f, 1e-5);
  state.motion = 1;
  state.push(-78, strip_at(20));
  EXPECT_NEAR(state.strip.position(kStripPage, strip_at(20), 4), 1.2f, 1e-5);

  state.strip = Strip::Glide{1, 2, 300, strip_at(30)};
  state.push(-500, strip_at(40));
  EXPECT_NEAR(state.strip.position(kStripPage, strip_at(330), 4), 2, 1e-5);
}

TEST(PreviewStrip, TheMotionValueRisesWithSpeedAndFallsAtRest) {
  StripState state{"a", Strip::Glide{0, 4, 300, strip_at(0)}, strip_at(0), kStripPage, 0};
  // 4 pages in 300 ms start at 26.7 px/ms: the goal is 1, approached with 60 ms.
  state.update_motion(strip_at(60));
  EXPECT_NEAR(state.motion, 1 - std::exp(-1.0f), 0.01f);
  state.update_motion(strip_at(1000));
  EXPECT_FALSE(state.ended(strip_at(1000)) && state.motion > 0.01f);
  state.update_motion(strip_at(2000));
  EXPECT_TRUE(state.ended(strip_at(2000)));
}

}  // namespace
