/*
 * Checks easing curves and animation progress as plain functions of time, then the same timing
 * through a window that draws an animated bar. The window tests move the app's clock by hand, draw
 * a frame and read the bar's width, which maps progress 0 to 1 onto 100 to 200. Counting drawn
 * frames shows whether an animation still asks for more. The fixture's id and playback mode are
 * read while the view is built, so a test changes them before the next draw.
 */
#include "kit/animation.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "probe.h"

namespace kit {
namespace {

TEST(EasingTest, SampledValues) {
  struct Case {
    const char* name;
    Easing easing;
    float t;
    float want;
  };
  // The ease-out values follow from 1 - (1 - t)^n: quintic at 0.5 gives 1 - 0.5^5 = 0.96875, and
  // cubic at 0.2 gives 1 - 0.8^3 = 0.488.
  const Case cases[] = {
      {"linear", linear, 0.25f, 0.25f},
      {"quintic ease-out", ease_out_quint, 0.5f, 0.96875f},
      {"quintic ease-out", ease_out_quint, 0.1f, 0.40951f},
      {"cubic ease-out", ease_out_cubic, 0.5f, 0.875f},
      {"cubic ease-out", ease_out_cubic, 0.2f, 0.488f},
      {"steep bezier", CubicBezier{0.32f, 0.72f, 0, 1}, 0.25f, 0.779f},
      {"steep bezier", CubicBezier{0.32f, 0.72f, 0, 1}, 0.5f, 0.955f},
      {"css ease", CubicBezier{0.25f, 0.1f, 0.25f, 1}, 0.5f, 0.8024f},
      {"straight bezier", CubicBezier{}, 0.3f, 0.3f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.easing(c.t), c.want, 1e-3f) << c.name << " at " << c.t;
  }
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(c.easing(0), 0) << c.name;
    EXPECT_FLOAT_EQ(c.easing(1), 1) << c.name;
  }
  // Times outside 0 to 1 are held to the nearest end of the curve.
  EXPECT_EQ(cubic_bezier(0.32f, 0.72f, 0, 1, -0.5f), 0);
  EXPECT_EQ(cubic_bezier(0.32f, 0.72f, 0, 1, 1.5f), 1);
}

TEST(EasingTest, ProgressOverTime) {
  Animation once{milliseconds(200), linear, Playback::Once};
  Animation repeat{milliseconds(200), linear, Playback::Repeat};
  struct Case {
    const Animation* animation;
    double ms;
    float progress;
    bool running;
  };
  // A negative elapsed time counts as running with no progress, and a single run is already over
  // at exactly 200 ms. Repeating wraps: 900 ms is four whole cycles plus 100 ms, hence 0.5.
  const Case cases[] = {
      {&once, -50, 0, true},       {&once, 0, 0, true},        {&once, 50, 0.25f, true},
      {&once, 200, 1, false},      {&once, 900, 1, false},     {&repeat, 50, 0.25f, true},
      {&repeat, 250, 0.25f, true}, {&repeat, 900, 0.5f, true},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.animation->progress(milliseconds(c.ms)), c.progress, 1e-5f) << c.ms << " ms";
    EXPECT_EQ(c.animation->running(milliseconds(c.ms)), c.running) << c.ms << " ms";
  }
  // With no duration the animation is at its end from the first moment, so no frame shows its
  // start.
  Animation instant{Duration::zero(), ease_out_quint};
  EXPECT_EQ(instant.progress(Duration::zero()), 1);
  EXPECT_FALSE(instant.running(Duration::zero()));
}

class AnimationTest : public ProbeWindowTest {
 protected:
  void SetUp() override {
    open_probe([this](Window&) {
      // Grows from 100 to 200 wide in 200 ms.
      return div().size_full().child(div().id("bar").h(10).w(100).with_animation(
          animation_id_, {milliseconds(200), linear, playback_},
          [](Element& e, float t) { e.w(100 + 100 * t); }));
    });
  }
  // The bar's width in a frame drawn now.
  float width_now() {
    // Drawing comes first because the bounds are those of the last drawn frame, which may predate
    // the clock's latest step.
    window_->draw_frame();
    return window_->element_bounds("bar")->size.width;
  }

  std::string animation_id_ = "grow";
  Playback playback_ = Playback::Once;
};

TEST_F(AnimationTest, RunsOnTheClockAndRestsAtTheEnd) {
  EXPECT_FLOAT_EQ(width_now(), 100);
  app_.advance_clock(milliseconds(50));
  EXPECT_FLOAT_EQ(width_now(), 125);
  app_.advance_clock(milliseconds(100));
  EXPECT_FLOAT_EQ(width_now(), 175);
  app_.advance_clock(milliseconds(60));
  EXPECT_FLOAT_EQ(width_now(), 200);

  // Finished: once the frame already asked for is drawn, nothing more is asked for, and a frame
  // drawn for another reason keeps the end state.
  app_.advance_clock(milliseconds(50));
  // Counted only after the extra 50 ms, which lets the frame requested before the end be drawn.
  uint64_t frames = window_->frames_drawn();
  app_.advance_clock(milliseconds(500));
  EXPECT_EQ(window_->frames_drawn(), frames);
  EXPECT_FLOAT_EQ(width_now(), 200);
}

TEST_F(AnimationTest, FramesFollowEachOtherOnlyWhileRunning) {
  app_.run_until_idle();
  uint64_t start = window_->frames_drawn();
  app_.advance_clock(milliseconds(100));
  // A loose lower bound: four frames in 100 ms, without fixing the exact frame rate.
  EXPECT_GE(window_->frames_drawn(), start + 4) << "frames are asked for while it runs";
  app_.advance_clock(milliseconds(150));
  uint64_t ended = window_->frames_drawn();
  app_.advance_clock(milliseconds(300));
  EXPECT_EQ(window_->frames_drawn(), ended) << "an ended animation asks for nothing";
  // Read without drawing, so it proves that the animation's own last frame reached the full width.
  EXPECT_FLOAT_EQ(window_->element_bounds("bar")->size.width, 200);
}

TEST_F(AnimationTest, NewIdStartsOver) {
  width_now();
  app_.advance_clock(milliseconds(150));
  EXPECT_FLOAT_EQ(width_now(), 175);
  // Only the id changes, yet progress returns to 0 instead of continuing from 175.
  animation_id_ = "grow-again";
  EXPECT_FLOAT_EQ(width_now(), 100);
  app_.advance_clock(milliseconds(100));
  EXPECT_FLOAT_EQ(width_now(), 150);
}

TEST_F(AnimationTest, RepeatingAnimationCycles) {
  playback_ = Playback::Repeat;
  width_now();
  app_.advance_clock(milliseconds(250));
  // 250 ms is one full cycle plus 50 ms, so progress is 0.25 and the width 125.
  EXPECT_FLOAT_EQ(width_now(), 125);
  uint64_t frames = window_->frames_drawn();
  app_.advance_clock(milliseconds(100));
  EXPECT_GT(window_->frames_drawn(), frames);
}

TEST_F(AnimationTest, StoppedAnimationsDrawTheEndAtOnce) {
  for (Playback playback : {Playback::Once, Playback::Repeat}) {
    playback_ = playback;
    // A longer id makes each pass a new animation, so the second cannot inherit the state of the
    // first.
    animation_id_ += "+";
    app_.set_reduce_motion(true);
    app_.run_until_idle();
    // Under reduced motion even a repeating animation rests at its end value, with no time passed
    // on the clock.
    EXPECT_FLOAT_EQ(width_now(), 200);
    uint64_t frames = window_->frames_drawn();
    app_.advance_clock(milliseconds(300));
    EXPECT_EQ(window_->frames_drawn(), frames);
    app_.set_reduce_motion(false);
  }
}

}  // namespace
}  // namespace kit
