// The video stage's pure parts: fitting, the time label, the corner shading and the overlay.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ui/core/theme.h"
#include "ui/media/video_corners.h"
#include "ui/media/video_fit.h"
#include "ui/media/video_overlay.h"
#include "ui/media/video_time.h"

namespace playback {
namespace {

TEST(VideoFit, TakesTheVideosAspectElseThePicturesElseSixteenByNine) {
  struct Case {
    std::optional<kit::Size> picture;
    float width, height;
    kit::Size stage;
  };
  // The stage is the largest box of the wanted aspect that fits the space. In 1000 x 1000 a 16:9
  // picture is limited by width, giving 562.5 high; in 2000 x 500 it is limited by height, giving
  // about 888.9 wide. Without a picture size 16:9 is used.
  const Case cases[] = {
      {kit::Size{1920, 1080}, 1000, 1000, {1000, 562.5f}},
      {kit::Size{1000, 1000}, 1000, 1000, {1000, 1000}},
      {std::nullopt, 1000, 1000, {1000, 562.5f}},
      {kit::Size{1080, 1920}, 1000, 1000, {562.5f, 1000}},
      {kit::Size{1920, 1080}, 2000, 500, {500 * 1920.f / 1080, 500}},
  };
  for (const Case& c : cases) {
    const kit::Size got = fit_stage(c.picture, c.width, c.height);
    EXPECT_NEAR(got.width, c.stage.width, 0.01) << c.width << "x" << c.height;
    EXPECT_NEAR(got.height, c.stage.height, 0.01) << c.width << "x" << c.height;
  }
}

TEST(VideoTime, MinutesBelowAnHourThenHours) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Fractions are cut off, not rounded, so 59.9 stays at 0:59. Minutes are padded to two digits
  // only behind an hour, as in 3725 s = 1:02:05, and negative or NaN times read 0:00.
  const std::pair<double, const char*> cases[] = {
      {0, "0:00"},       {59.9, "0:59"},        {75, "1:15"}, {3599, "59:59"},
      {3600, "1:00:00"}, {3725, "1:02:05"},     {-3, "0:00"}, {nan, "0:00"},
      {36000, "10:00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(time_text(seconds), text) << seconds;
  EXPECT_EQ(time_label(12, 75, true), "0:12 / 1:15");
  // With the flag off only the position is shown, so a NaN length never reaches the label.
  EXPECT_EQ(time_label(12, nan, false), "0:12");
}

TEST(VideoCorners, ShadingFollowsTheShadowsCoverage) {
  // The approximation must be odd and level off at 1, because coverage is built from differences
  // of two such values.
  EXPECT_NEAR(erf_approx(0), 0, 1e-6);
  EXPECT_NEAR(erf_approx(1), 0.8427008f, 1e-5);
  EXPECT_NEAR(erf_approx(-1), -0.8427008f, 1e-5);
  EXPECT_NEAR(erf_approx(4), 1, 1e-5);

  const kit::Hsla backdrop = kit::from_rgb(1, 1, 1, 0.9f);
  const kit::Bounds box{{100, 100}, {200, 100}};
  // Black at half alpha, moved down 18, blurred by 48 and shrunk by 8 on each side. The box spans
  // 100 to 300 by 100 to 200, so its shadow spans 108 to 292 by 126 to 210, the edges used in the
  // expected coverage below.
  const std::vector<kit::BoxShadow> shadows = {{kit::from_rgb(0, 0, 0, 0.5f), {0, 18}, 48, -8}};
  const auto far = theme::to_rgb(shadow_shading(backdrop, box, shadows, {-500, -500}));
  EXPECT_NEAR(far.r, 1, 1e-4) << "far from the stage the backdrop is untouched";
  // Shading changes the colour only; the backdrop keeps its own alpha.
  EXPECT_NEAR(shadow_shading(backdrop, box, shadows, {-500, -500}).a, 0.9f, 1e-6);
  // Under the middle: moved towards black by the shadow's coverage there times its alpha.
  const auto under = theme::to_rgb(shadow_shading(backdrop, box, shadows, {200, 150}));
  // 0.7071 is 1/√2, so the edge is a Gaussian whose standard deviation is the full 48. At (200,
  // 150) the coverage is about 0.945 across and 0.586 down, and with alpha 0.5 white darkens to
  // about 0.72.
  const double k = 0.70710678 / 48;
  const double cover_x = (std::erf(k * (200 - 108)) - std::erf(k * (200 - 292))) / 2;
  const double cover_y = (std::erf(k * (150 - 126)) - std::erf(k * (150 - 210))) / 2;
  EXPECT_NEAR(under.r, 1 - cover_x * cover_y * 0.5, 1e-3);
  // Near a corner less of the shadow covers the point, so it is lighter than the middle but still
  // darker than the bare backdrop.
  const auto corner = theme::to_rgb(shadow_shading(backdrop, box, shadows, {101, 101}));
  EXPECT_GT(corner.r, under.r);
  EXPECT_LT(corner.r, 1);
  EXPECT_NEAR(corner.g, corner.r, 1e-5);
}

// The slot's own state is looked at before the player's status, and playing matters only once the
// player is ready. Whether the tool is present is asked through a callback, so a message can
// change after the failure was stored.
TEST(VideoOverlay, FirstThatApplies) {
  const video::Source page{video::Source::Url{"https://www.youtube.com/watch?v=x"}};
  const video::Source file{video::Source::File{"/v/a.mp4"}};
  // A default status counts as loading.
  const video::Status loading{};
  const video::Status ready{video::Status::Kind::Ready, {}};
  const video::Status failed{video::Status::Kind::Failed, "bad codec"};
  using O = CentreOverlay;
  struct Case {
    const char* name;
    video::Source media;
    VideoState state;
    std::optional<video::Status> status;
    bool playing;
    bool tool;
    O expected;
  };
  const VideoState resolving{VideoState::Resolving{}};
  const VideoState needs{VideoState::Failed{std::string(kNeedsYtDlp)}};
  const VideoState cannot{VideoState::Failed{std::string(kCannotOpen)}};
  // The message's flag is true only while the tool is missing, and its link is set only for a
  // page. Once the tool is there the flag drops, but the stored failure and the link remain.
  const Case cases[] = {
      {"finding", page, resolving, std::nullopt, false, true, {O::Pill{std::string(kFinding)}}},
      {"tool missing", page, needs, std::nullopt, false, false,
       {O::Message{std::string(kNeedsYtDlp), true, "https://www.youtube.com/watch?v=x"}}},
      {"tool installed since", page, needs, std::nullopt, false, true,
       {O::Message{std::string(kNeedsYtDlp), false, "https://www.youtube.com/watch?v=x"}}},
      {"no player for a file", file, cannot, std::nullopt, false, false,
       {O::Message{std::string(kCannotOpen), false, std::nullopt}}},
      {"player failed", file, {}, failed, false, true, {O::Message{"bad codec", false, {}}}},
      {"loading", file, {}, loading, false, true, {O::Pill{std::string(kLoading)}}},
      {"ready and paused", file, {}, ready, false, true, {O::PlayDisc{}}},
      {"playing", file, {}, ready, true, true, {O::Nothing{}}},
  };
  for (const Case& c : cases) {
    VideoSlot slot{c.media, c.state, "item", {}, false};
    EXPECT_EQ(centre_overlay(slot, c.status, c.playing, [&] { return c.tool; }), c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace playback
