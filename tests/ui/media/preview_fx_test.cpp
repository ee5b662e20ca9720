/*
 * Checks the timing of the preview's flight and the easing curves behind it. A sample depends only
 * on the flight's stored start, direction and starting fades and on the instant asked for, so the
 * tests need no window or running clock.
 */
#include "ui/media/preview_fx.h"

#include <cmath>

#include <gtest/gtest.h>

#include "ui/overlays/preview_easing.h"

namespace {

// The large base keeps times before the start, such as -50 ms, above the zero instant.
kit::Instant at(double ms) { return kit::Instant{} + kit::milliseconds(1'000'000 + ms); }

TEST(PreviewFx, TheMorphCurveRisesSteeplyAndSettlesSlowly) {
  // The first four numbers are the curve's two control points, the last is the progress in time. A
  // quarter of the way in, 78% of the move is done; progress outside 0 to 1 is held at the ends.
  EXPECT_NEAR(preview_fx::cubic_bezier(0.32f, 0.72f, 0, 1, 0.25f), 0.779f, 2e-3);
  EXPECT_NEAR(preview_fx::cubic_bezier(0.32f, 0.72f, 0, 1, 0.5f), 0.955f, 2e-3);
  EXPECT_EQ(preview_fx::cubic_bezier(0.32f, 0.72f, 0, 1, -1), 0);
  EXPECT_EQ(preview_fx::cubic_bezier(0.32f, 0.72f, 0, 1, 2), 1);
}

// Quintic ease-out, the expected shape of the fades: halfway it gives 1 - 0.5^5 = 0.96875.
float quint(double u) { return static_cast<float>(1 - std::pow(1 - u, 5)); }

TEST(PreviewFx, SamplesOfOpeningAndClosing) {
  preview_fx::PreviewFx open;
  open.start = at(0);
  open.from_tile = true;
  preview_fx::PreviewFx close = open;
  close.closing = true;
  close.start_fade_a = close.start_fade_b = 1;
  const auto curve = [](double p) {
    return preview_fx::cubic_bezier(0.32f, 0.72f, 0, 1, static_cast<float>(p));
  };
  struct Case {
    const char* what;
    const preview_fx::PreviewFx& fx;
    double ms;
    float curve, fade_a, fade_b;
    bool done;
  };
  // The closing row at 40 ms has fade A still at 1, while fade B, which falls over 140 ms from the
  // start, is down to (100/140)^5, about 0.19.
  const Case cases[] = {
      {"opening starts at rest", open, 0, 0, 0, 0, false},
      {"a clock before the start samples as the start", open, -50, 0, 0, 0, false},
      {"fade B waits 80 ms", open, 80, curve(80 / 300.0), quint(80 / 150.0), 0, false},
      {"opening ends at 300 ms", open, 300, 1, 1, 1, true},
      {"closing: fade A holds for 40 ms", close, 40, curve(40 / 220.0), 1, 1 - quint(40 / 140.0),
       false},
      {"closing ends at 220 ms with both fades out", close, 220, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    const preview_fx::Sample s = c.fx.sample(at(c.ms));
    EXPECT_NEAR(s.curve, c.curve, 1e-4) << c.what;
    EXPECT_NEAR(s.motion, s.curve, 1e-6) << c.what;
    EXPECT_NEAR(s.fade_a, c.fade_a, 1e-5) << c.what;
    EXPECT_NEAR(s.fade_b, c.fade_b, 1e-5) << c.what;
    EXPECT_EQ(s.done, c.done) << c.what;
  }
  // One millisecond after its hold, fade A has begun to fall.
  EXPECT_LT(close.sample(at(41)).fade_a, 1);
}

TEST(PreviewFx, WithoutATileTheOpacityEasesOutQuinticallyAndFadesStartWhereTheLastStopped) {
  preview_fx::PreviewFx fx;
  fx.start = at(0);
  fx.start_fade_a = 0.5f;
  // 150 ms is half of the opening but the whole of fade A, which therefore reaches 1 even from
  // 0.5.
  const preview_fx::Sample half = fx.sample(at(150));
  EXPECT_NEAR(half.motion, 1 - 0.5f * 0.5f * 0.5f * 0.5f * 0.5f, 1e-5);
  EXPECT_NEAR(half.fade_a, 1, 1e-5);
  EXPECT_NEAR(fx.sample(at(0)).fade_a, 0.5f, 1e-5);
}

TEST(PreviewEasing, TheStageCurveStartsSlowlyAndLandsGently) {
  const std::pair<float, float> points[] = {
      {0, 0}, {0.1f, 0.0173f}, {0.25f, 0.2246f}, {0.5f, 0.8508f}, {0.75f, 0.9738f}, {1, 1}};
  for (const auto& [t, expected] : points) {
    EXPECT_NEAR(overlays::ease_in_out_long_landing(t), expected, 5e-4) << t;
  }
  // The sweep runs past both ends to show that the result stays within 0 to 1 for out-of-range
  // input too.
  for (float t = -1; t <= 2; t += 0.01f) {
    const float v = overlays::ease_in_out_long_landing(t);
    EXPECT_GE(v, 0) << t;
    EXPECT_LE(v, 1) << t;
  }
}

}  // namespace
