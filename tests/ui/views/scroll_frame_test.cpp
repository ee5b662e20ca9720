// Scroll frames on the virtual clock: wheel notches glide and add up, other scrolls take over,
// edges fade by what they hide.
#include <cmath>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "tests/kit/probe.h"
#include "ui/core/theme.h"
#include "ui/views/scroll_frame.h"
#include "ui/views/scroll_glide.h"
#include "ui/views/scroll_wheel.h"

namespace scroll {
namespace {

using kit::div;
using kit::Element;
using kit::milliseconds;
using kit::Point;

constexpr float kLine = 20;
constexpr float kRow = 40;
constexpr size_t kRows = 100;
constexpr kit::Size kWindow{400, 300};

// A window whose whole content is a scroll frame (with its always-shown bar) around a list of
// 100 white rows 40 px high on black, one wheel line being 20 px.
class ScrollFrameTest : public kit::ProbeWindowTest {
 protected:
  void open_list() {
    open_probe(
        [this](kit::Window& w) {
          auto rows = kit::list(w, "list", list_, kit::Rows::uniform(kRows, kRow),
                                [](kit::Range r, kit::Window&, kit::App&) {
                                  std::vector<Element> out;
                                  for (size_t i = r.start; i < r.end; ++i)
                                    out.push_back(div().bg(kit::hsla(0, 0, 1, 1)));
                                  return out;
                                },
                                {.band = 200});
          return div().size_full().bg(kit::hsla(0, 0, 0, 1)).line_height(kLine).child(
              scroll_frame("list", list_.scroll(), false, theme::Theme::dark(),
                           std::move(rows.size_full())));
        },
        kWindow);
    window_->draw_frame();
  }
  Point offset() const { return list_.scroll().offset(); }
  Point centre() const { return {kWindow.width / 2, kWindow.height / 2}; }
  void notch(float lines) { window_->simulate_wheel(centre(), {true, {0, lines}}); }
  // Lets the clock run, drawing every frame the window asks for.
  void wait(double ms) { app_.advance_clock(milliseconds(ms)); }

  kit::ListHandle list_;
};

TEST_F(ScrollFrameTest, NotchesWithinTheGlideAddUp) {
  open_list();
  notch(-1);
  wait(60);
  notch(-1);
  wait(60);
  EXPECT_LT(offset().y, 0);
  EXPECT_GT(offset().y, -40) << "still on the way";
  notch(-1);
  wait(60);
  wait(400);
  EXPECT_EQ(offset(), (Point{0, -3 * kLine})) << "three lines from where the first started";

  // The glide ended: the window asks for no more frames.
  const uint64_t frames = window_->frames_drawn();
  wait(500);
  EXPECT_EQ(window_->frames_drawn(), frames);

  // A notch past the top glides to the top and stops there.
  notch(10);
  wait(400);
  EXPECT_EQ(offset(), (Point{0, 0}));

  // With animations stopped application-wide a notch scrolls at once.
  app_.set_reduce_motion(true);
  notch(-1);
  EXPECT_EQ(offset(), (Point{0, -kLine}));
}

// However late the first frame after a notch comes (a window busy building or painting), the
// notch glides from there over further frames instead of landing in that one frame.
TEST_F(ScrollFrameTest, ANotchWhoseFirstFrameComesLateStillGlides) {
  open_list();
  auto& clock = dynamic_cast<kit::VirtualClock&>(app_.executor().clock());
  for (const float lines : {-3.f, 3.f}) {
    SCOPED_TRACE(lines);
    const Point before = offset();
    notch(lines);
    clock.advance(milliseconds(300));
    window_->draw_frame();
    const float moved = std::abs(offset().y - before.y);
    EXPECT_GT(moved, 0) << "it sets off at once";
    EXPECT_LT(moved, std::abs(lines) * kLine / 2) << "not there in one frame";
    wait(400);
    EXPECT_EQ(offset().y, before.y + lines * kLine);
  }
}

TEST_F(ScrollFrameTest, OtherScrollsEndTheGlide) {
  open_list();
  // The scrollbar's thumb dragged mid-glide: the bar keeps the place the user gave it.
  notch(-5);
  wait(50);
  const Point before = offset();
  ASSERT_LT(before.y, 0);
  const kit::Bounds bar = *window_->element_bounds("list-bar");
  const Point on_thumb{bar.right() - 3, bar.top() + 10};
  window_->simulate_mouse_move(on_thumb);
  window_->draw_frame();
  window_->simulate_mouse_down(on_thumb);
  window_->simulate_mouse_move(on_thumb + Point{0, 30}, kit::MouseButton::Left);
  window_->simulate_mouse_up(on_thumb + Point{0, 30});
  const Point dragged = offset();
  EXPECT_LT(dragged.y, before.y - 100) << "the drag moved the list";
  wait(400);
  EXPECT_EQ(offset(), dragged);

  // A touchpad's pixel delta mid-glide cancels the glide and scrolls natively.
  notch(-5);
  wait(50);
  const Point mid = offset();
  window_->simulate_wheel(centre(), {false, {0, -7}}, kit::TouchPhase::Started);
  EXPECT_EQ(offset(), (Point{0, mid.y - 7}));
  wait(400);
  EXPECT_EQ(offset(), (Point{0, mid.y - 7}));
}

TEST_F(ScrollFrameTest, EdgesFadeByWhatTheyHide) {
  open_list();
  QImage frame = window_->draw_frame();
  const auto white = [&](float y) { return frame.pixelColor(100, static_cast<int>(y)).red(); };
  EXPECT_EQ(white(0), 255) << "nothing above: the top is sharp";
  EXPECT_EQ(white(kWindow.height - 36 - 1), 255) << "36 px of fade, no more";
  // Half-way into the bottom fade: b = 0.5, opacity b² = 0.25.
  EXPECT_NEAR(white(kWindow.height - 18), 0.25 * 255, 6);
  EXPECT_LT(white(kWindow.height - 1), 12) << "content at the edge vanishes";

  struct Case {
    const char* what;
    Point offset, max;
    kit::EdgeFade fades;  // top, right, bottom, left
  };
  const Case cases[] = {
      {"at the top of a long list", {0, 0}, {0, 3700}, {0, 0, 36, 0}},
      {"10 px left below", {0, -3690}, {0, 3700}, {36, 0, 10, 0}},
      {"half a pixel hidden each way stays sharp", {0, -0.5f}, {0, 1}, {0, 0, 0, 0}},
      {"nothing scrolls", {0, 0}, {0, 0}, {0, 0, 0, 0}},
      {"both axes in the middle", {-50, -5}, {300, 300}, {5, 36, 36, 36}},
  };
  for (const auto& c : cases) {
    const kit::EdgeFade f = edge_fades(c.offset, c.max);
    EXPECT_FLOAT_EQ(f.top, c.fades.top) << c.what;
    EXPECT_FLOAT_EQ(f.right, c.fades.right) << c.what;
    EXPECT_FLOAT_EQ(f.bottom, c.fades.bottom) << c.what;
    EXPECT_FLOAT_EQ(f.left, c.fades.left) << c.what;
  }
}

TEST(ScrollWheel, AmountsFollowTheAxesThatScroll) {
  struct Case {
    const char* what;
    Point lines, max, amounts;
  };
  const Case cases[] = {
      {"both axes take both amounts", {1, -2}, {10, 10}, {1, -2}},
      {"a horizontal board takes a vertical wheel", {0, -2}, {10, 0}, {-2, 0}},
      {"a horizontal board keeps its own amount", {1, -2}, {10, 0}, {1, 0}},
      {"a vertical list takes a horizontal wheel", {3, 0}, {0, 10}, {0, 3}},
      {"nothing scrolls", {1, -2}, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(wheel_amounts(c.lines, c.max), c.amounts) << c.what;
}

TEST_F(ScrollFrameTest, BoardsTakeWheelsOnTheAxesTheyHave) {
  kit::ScrollHandle wide, fixed;
  int reached = 0;
  open_probe(
      [&](kit::Window&) {
        auto board = div().id("wide").size_full().overflow_x_scroll().track_scroll(wide).child(
            div().w(1000).h(100).flex_shrink_0());
        auto still = div()
                         .id("fixed")
                         .size_full()
                         .overflow_y_scroll()
                         .track_scroll(fixed)
                         .child(div().h(50).on_scroll_wheel(
                             [&](const kit::ScrollWheelEvent&, kit::Window&, kit::App&) {
                               ++reached;
                             }));
        return div().size_full().line_height(kLine).flex_row().child(
            div().w(200).h_full().child(ScrollFrame("wide-frame", wide, board).into_element())).child(
            div().w(200).h_full().child(ScrollFrame("fixed-frame", fixed, still).into_element()));
      },
      kWindow);
  window_->draw_frame();
  window_->simulate_wheel({100, 20}, {true, {0, -2}});
  wait(400);
  EXPECT_EQ(wide.offset(), (Point{-2 * kLine, 0})) << "a vertical wheel scrolls across";
  window_->simulate_wheel({300, 20}, {true, {0, -2}});
  EXPECT_EQ(reached, 1) << "a frame that cannot scroll lets the wheel reach its content";
}

TEST(ScrollGlide, StepWritesUntilSomethingElseMoves) {
  const kit::Instant t0 = kit::Instant{} + std::chrono::hours(1);
  kit::ScrollHandle handle;
  handle.set_layout({{0, 0}, {100, 100}}, {100, 1100}, {0, 1000});
  Glide g;
  g.aim(t0, {0, 0}, {0, -200}, {0, 1000});
  EXPECT_EQ(g.target, (Point{0, -200}));
  EXPECT_TRUE(g.step(handle, t0 + milliseconds(120)));
  // Cubic ease-out at t = 0.5: 1 − 0.5³ = 0.875.
  EXPECT_FLOAT_EQ(handle.offset().y, -175);
  EXPECT_FALSE(g.step(handle, t0 + milliseconds(240)));
  EXPECT_FLOAT_EQ(handle.offset().y, -200);

  // Moved by someone else: no write, not running.
  g.aim(t0, {0, -200}, {0, -100}, {0, 1000});
  handle.set_offset({0, -50});
  EXPECT_FALSE(g.step(handle, t0 + milliseconds(100)));
  EXPECT_EQ(handle.offset(), (Point{0, -50}));

  // A glide without a start jumps to its target; a clock before the start stays at `from`.
  Glide jump{std::nullopt, {0, -30}, {0, -50}, std::nullopt};
  EXPECT_FALSE(jump.step(handle, t0));
  EXPECT_EQ(handle.offset(), (Point{0, -30}));
  Glide early;
  early.aim(t0, {0, -30}, {0, -60}, {0, 1000});
  EXPECT_TRUE(early.step(handle, t0 - milliseconds(10)));
  EXPECT_EQ(handle.offset(), (Point{0, -30}));
}

// Content moving under the view, which scrolls with it (`shift`), moves a running glide's course
// by as much on either way of driving it, rather than ending it as another mover would.
TEST(ScrollGlide, AShiftOfTheHandleMovesTheGlideAlong) {
  const kit::Instant t0 = kit::Instant{} + std::chrono::hours(1);
  for (const bool stepped : {false, true}) {
    SCOPED_TRACE(stepped ? "step" : "advance");
    kit::ScrollHandle handle;
    handle.set_layout({{0, 0}, {100, 100}}, {100, 1100}, {0, 1000});
    handle.shift({0, -40});  // before the glide: not followed
    Glide g;
    g.aim(t0, handle.offset(), {0, -200}, handle.max_offset(), handle.shifted());
    const auto drive = [&](kit::Instant at) {
      return stepped ? g.step(handle, at) : g.advance(handle, at);
    };
    EXPECT_TRUE(drive(t0));
    handle.shift({0, -300});
    EXPECT_TRUE(drive(t0 + milliseconds(120)));
    EXPECT_FALSE(drive(t0 + milliseconds(240)));
    EXPECT_FLOAT_EQ(handle.offset().y, -40 - 200 - 300);
  }
}

}  // namespace
}  // namespace scroll
