// Rolling text on virtual time: which changes roll, the width easing, and which characters move.
#include "ui/media/rolling_text.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kit/effects.h"
#include "kit/probe.h"

namespace roll_text {
namespace {

constexpr float kFontSize = 20;
constexpr const char* kId = "roll-test";

class RollingTextTest : public kit::ProbeWindowTest {
 protected:
  void SetUp() override {
    open_probe(
        [this](kit::Window& w) {
          return kit::div()
              .size_full()
              .bg(kit::white())
              .text_color(kit::black())
              .text_size(kFontSize)
              .p(20)
              .flex_row()
              .child(rolls_.roll_text(kId, std::make_shared<const std::string>(text_), still_, 1,
                                      w.frame_time() + kit::milliseconds(build_lag_ms_)));
        },
        {400, 120});
  }

  // Shows `text` and draws a frame `after_ms` later.
  QImage show(const std::string& text, double after_ms = 0) {
    text_ = text;
    window_->refresh();
    QImage first = window_->draw_frame();
    if (after_ms <= 0) return first;
    app_.advance_clock(kit::milliseconds(after_ms));
    return window_->draw_frame();
  }
  QImage at(double ms_later) {
    app_.advance_clock(kit::milliseconds(ms_later));
    return window_->draw_frame();
  }
  float width() { return window_->element_bounds(kId)->size.width; }
  kit::ShapedLine line(const std::string& text) {
    kit::TextStyle style;
    style.font_size = kFontSize;
    return kit::shape_line(app_.text_system(), text, style);
  }
  // The pixels of columns [x0, x1) (logical, from the text's left) over the text's band with
  // room for the roll.
  QImage columns(const QImage& frame, float x0, float x1) {
    const kit::Bounds b = *window_->element_bounds(kId);
    const float s = static_cast<float>(frame.devicePixelRatio());
    const int top = static_cast<int>((b.top() - b.size.height) * s);
    return frame.copy(static_cast<int>((b.left() + x0) * s), std::max(top, 0),
                      static_cast<int>((x1 - x0) * s), static_cast<int>(b.size.height * 3 * s));
  }

  // How many pixels of two pictures of one size differ.
  static int changed(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  Rolls rolls_;
  std::string text_ = "Moonlight";
  bool still_ = false;
  // How much later than the frame's time the build stamps a roll's start.
  double build_lag_ms_ = 0;
};

TEST_F(RollingTextTest, OnlyChangesOfShownTextRoll) {
  show("Moonlight");
  EXPECT_FALSE(rolls_.running_roll(kId, app_.now())) << "a first text does not roll";
  show("Moonlight", 300);
  EXPECT_FALSE(rolls_.running_roll(kId, app_.now())) << "the same text again does not roll";

  show("Moonbeam");
  auto roll = rolls_.running_roll(kId, app_.now());
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->from, "Moonlight");
  EXPECT_EQ(roll->to, "Moonbeam");

  // A change while rolling starts from the last whole text, not the half-rolled one.
  show("Moonrise", 100);
  show("Moonrise");
  roll = rolls_.running_roll(kId, app_.now());
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->from, "Moonbeam");

  at(kRollMs - 100 - 1);
  EXPECT_TRUE(rolls_.running_roll(kId, app_.now()));
  at(1);
  window_->refresh();
  window_->draw_frame();
  EXPECT_FALSE(rolls_.running_roll(kId, app_.now())) << "a roll lives 620 ms";

  rolls_.forget(kId);
  show("Sunrise");
  EXPECT_FALSE(rolls_.running_roll(kId, app_.now())) << "after forget the next text shows at once";

  still_ = true;
  show("Sunset");
  EXPECT_FALSE(rolls_.running_roll(kId, app_.now())) << "animations off";
  EXPECT_NEAR(width(), std::ceil(line("Sunset").width), 1) << "the new width at once";
}

TEST_F(RollingTextTest, WidthEasesOverTwoHundredMilliseconds) {
  show("Hi");
  const float from = line("Hi").width, to = line("Hi there, everyone").width;
  show("Hi there, everyone");
  EXPECT_EQ(width(), std::ceil(from));
  at(kWidthMs / 2);
  const float half = std::ceil(from + (to - from) * (1 - std::pow(0.5f, 5)));
  EXPECT_NEAR(width(), half, 1);
  at(kWidthMs / 2);
  EXPECT_EQ(width(), std::ceil(to));
}

TEST_F(RollingTextTest, RollStampedAfterItsFirstFrameStartsFromTheOldWidth) {
  show("Hi");
  build_lag_ms_ = 30;
  show("Hi there, everyone");
  ASSERT_TRUE(rolls_.running_roll(kId, app_.now() + kit::milliseconds(build_lag_ms_)));
  EXPECT_EQ(width(), std::ceil(line("Hi").width)) << "a negative elapsed time counts as 0";
}

TEST_F(RollingTextTest, SharedStartStaysAndChangedCharactersStagger) {
  // "Mo" and "t" are shared; "nnnn" rolls out and "uuuu" (about as wide) rolls in.
  const std::string from = "Monnnnt", to = "Mouuuut";
  const kit::ShapedLine old_line = line(from);
  ASSERT_NEAR(old_line.width, line(to).width, 0.5) << "the test needs n and u about as wide";
  const float prefix_end = old_line.x_at_byte(2);
  const QImage plain_old = show(from);
  const QImage start = show(to);
  EXPECT_EQ(columns(start, 0, old_line.width), columns(plain_old, 0, old_line.width))
      << "a roll starts from the old picture";

  const QImage moving = at(40);
  // (Short of the blur's reach from the first changed character.)
  const float clear = prefix_end - std::ceil(kBlurFactor * kFontSize) - 1;
  EXPECT_EQ(columns(moving, 0, clear), columns(plain_old, 0, clear))
      << "the shared start never moves";
  // 40 ms in, the first changed character has started and the last one (60 ms later) has not.
  const float first_x = old_line.x_at_byte(2), first_end = old_line.x_at_byte(3);
  const float last_x = old_line.x_at_byte(5), last_end = old_line.x_at_byte(6);
  const int first_moved = changed(columns(moving, first_x, first_end),
                                  columns(plain_old, first_x, first_end));
  const int last_moved = changed(columns(moving, last_x + 1, last_end - 1),
                                 columns(plain_old, last_x + 1, last_end - 1));
  EXPECT_GT(first_moved, 4 * std::max(last_moved, 1));
  EXPECT_GT(changed(columns(at(60), last_x + 1, last_end - 1),
                    columns(plain_old, last_x + 1, last_end - 1)),
            last_moved);
}

TEST(RollSpring, StartsAtZeroOvershootsAndSettles) {
  EXPECT_EQ(spring(-5), 0);
  EXPECT_EQ(spring(0), 0);
  float peak = 0;
  for (int ms = 0; ms <= 620; ms += 5) peak = std::max(peak, spring(ms));
  EXPECT_GT(peak, 1.f) << "a slight overshoot";
  EXPECT_LT(peak, 1.1f);
  EXPECT_NEAR(spring(620), 1, 0.01);
}

}  // namespace
}  // namespace roll_text
