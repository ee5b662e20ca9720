// The frames of a window: when animation frames are due, and which state an element keeps
// from one frame to the next (by id or by position), group hover, elements placed twice and
// ids given twice.
#include "kit/app.h"
#include "probe.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

namespace kit {
namespace {

class WindowFrameTest : public ::testing::Test {
 protected:
  void open(std::function<Element(Window&, Context<Probe>&)> build, bool show = true) {
    WindowOptions options;
    options.size = {400, 300};
    options.show = show;
    window_ = &app_.open_window(options, [&](Window&, App& app) {
      return app.new_entity<Probe>([&](Context<Probe>&) { return Probe{build}; });
    });
    window_->draw_frame();
  }
  QColor color_at(Point p) {
    QImage img = window_->draw_frame();
    return img.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  App app_{AppOptions::for_testing()};
  Window* window_ = nullptr;
};

// A frame that takes long to draw does not push the next one back: the next animation frame is
// due one refresh interval (60 a second offscreen) after the last one started, and a frame
// drawn late keeps the frames after it to their times. The window is hidden, so frames are
// drawn only here.
TEST_F(WindowFrameTest, AnimationFramesKeepToTheRefreshInterval) {
  bool animate = false;
  open(
      [&](Window& w, Context<Probe>&) {
        if (animate) {
          w.request_animation_frame();
          // The frame takes 5 ms to draw (the clock moves, nothing else runs).
          dynamic_cast<VirtualClock&>(app_.executor().clock()).advance(milliseconds(5));
        }
        return div().size_full();
      },
      false);
  app_.run_until_idle();
  animate = true;
  window_->draw_frame();  // starts at 0, ends at 5
  ASSERT_FALSE(window_->needs_frame());
  app_.advance_clock(milliseconds(10));  // 15
  EXPECT_FALSE(window_->needs_frame());
  app_.advance_clock(milliseconds(2));  // 17: due at 16.7
  EXPECT_TRUE(window_->needs_frame());
  app_.advance_clock(milliseconds(2));
  window_->draw_frame();  // starts late at 19, ends at 24
  app_.advance_clock(milliseconds(9));  // 33
  EXPECT_FALSE(window_->needs_frame());
  app_.advance_clock(milliseconds(1));  // 34: due at 33.3, not 19 + 16.7
  EXPECT_TRUE(window_->needs_frame());
}

// Each frame starts from nothing: what the last frame drew is gone under an opaque root as well
// as under a translucent one (drawn over black).
TEST_F(WindowFrameTest, AFrameKeepsNothingOfTheLastOne) {
  const Hsla red = rgb(0xff0000);
  float alpha = 1;
  bool marked = true;
  for (float root_alpha : {1.f, 0.5f}) {
    alpha = root_alpha;
    marked = true;
    open([&](Window&, Context<Probe>&) {
      auto root = div().size_full().bg(rgb(0x2040a0).with_alpha(alpha));
      if (marked) root.child(div().size(40).bg(red));
      return root;
    });
    ASSERT_EQ(color_at({10, 10}), red.to_qcolor()) << alpha;
    const QColor clear = color_at({100, 100});
    marked = false;
    window_->refresh();
    EXPECT_EQ(color_at({10, 10}), clear) << alpha;
  }
}

// Elements without ids are told apart by their position under the nearest id: a row added to a
// list starts its own animation instead of taking over the start of the rows before it.
TEST_F(WindowFrameTest, ElementsWithoutIdsKeepAnimationsByPosition) {
  int rows = 1;
  std::map<int, float> progress;
  open([&](Window&, Context<Probe>&) {
    auto list = div().id("list").flex_col();
    for (int i = 0; i < rows; ++i) {
      list.child(div().h(10).with_animation(
          "in", {milliseconds(200), linear, Playback::Once},
          [&progress, i](Element& e, float t) {
            progress[i] = t;
            e.opacity(t);
          }));
    }
    return div().size_full().child(std::move(list));
  });
  app_.advance_clock(milliseconds(300));
  window_->draw_frame();
  EXPECT_FLOAT_EQ(progress[0], 1);
  rows = 2;
  window_->draw_frame();
  EXPECT_FLOAT_EQ(progress[0], 1);
  EXPECT_FLOAT_EQ(progress[1], 0) << "the new row starts its own animation";
  app_.advance_clock(milliseconds(100));
  window_->draw_frame();
  EXPECT_NEAR(progress[1], 0.5f, 0.01f);
}

// State a custom element only asks for while painting stays while the element is laid out but
// scrolled out of view (and so not painted).
struct PaintCounter : CustomElement {
  int* painted;
  explicit PaintCounter(int* p) : painted(p) {}
  void paint(const Bounds&, Window& w, App&, Painter&, const std::function<void()>& children)
      override {
    *painted = ++*w.element_state<int>();
    children();
  }
};

TEST_F(WindowFrameTest, PaintStateOutlivesScrollingOutOfView) {
  ScrollHandle scroll;
  int painted = 0;
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .child(div()
                   .id("box")
                   .h(100)
                   .flex_col()
                   .overflow_y_scroll()
                   .track_scroll(scroll)
                   .child(custom(std::make_shared<PaintCounter>(&painted)).h(20).flex_shrink_0())
                   .child(div().h(1000).flex_shrink_0()));
  });
  window_->draw_frame();
  ASSERT_EQ(painted, 2);
  scroll.set_offset({0, -500});
  window_->draw_frame();
  window_->draw_frame();
  EXPECT_EQ(painted, 2) << "out of view: not painted";
  scroll.set_offset({0, 0});
  window_->draw_frame();
  EXPECT_EQ(painted, 3) << "the state was kept while the element was out of view";
}

// A group hover style follows the nearest group of its name around the element: hovering one
// row shows its own member only, and a group inside another of the same name hides the outer.
TEST_F(WindowFrameTest, GroupHoverFollowsTheNearestGroupOfItsName) {
  const Hsla base = rgb(0x202020), shown = rgb(0x808080);
  auto member = [&](const char* id) {
    return div().id(id).size(10).bg(shown).opacity(0).group_hover(
        "row", [](StyleRefinement& s) { s.opacity(1); });
  };
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .bg(base)
        .flex_col()
        .child(div().id("a").group("row").h(40).flex_row().child(member("a-member")))
        .child(div().id("b").group("row").h(40).flex_row().child(member("b-member")))
        .child(div().id("outer").group("row").h(80).flex_row().child(
            div().id("inner").group("row").w(60).h(20).child(member("inner-member"))));
  });
  auto at = [&](const char* id) { return *window_->element_bounds(id); };
  struct Case {
    const char* hover;
    std::vector<const char*> shown, hidden;
  };
  const Case cases[] = {
      {"a", {"a-member"}, {"b-member", "inner-member"}},
      {"b", {"b-member"}, {"a-member", "inner-member"}},
      {"outer", {}, {"a-member", "b-member", "inner-member"}},
      {"inner", {"inner-member"}, {"a-member", "b-member"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hover);
    Bounds target = at(c.hover);
    // A point of the hovered element away from the members (at its bottom right).
    window_->simulate_mouse_move(target.origin + Point{target.size.width - 2, target.size.height - 2});
    for (const char* id : c.shown) EXPECT_EQ(color_at(at(id).center()), shown.to_qcolor()) << id;
    for (const char* id : c.hidden) EXPECT_EQ(color_at(at(id).center()), base.to_qcolor()) << id;
  }
}

// The same element placed in two parents is drawn in both.
TEST_F(WindowFrameTest, AnElementPlacedTwiceIsDrawnTwice) {
  const Hsla base = rgb(0x202020), red = rgb(0xff0000);
  open([&](Window&, Context<Probe>&) {
    Element badge = div().size(10).bg(red);
    return div()
        .size_full()
        .bg(base)
        .flex_col()
        .child(div().id("first").h(20).child(badge))
        .child(div().id("second").h(20).child(badge));
  });
  window_->draw_frame();
  for (const char* id : {"first", "second"}) {
    Point p = window_->element_bounds(id)->origin + Point{5, 5};
    EXPECT_EQ(color_at(p), red.to_qcolor()) << id;
  }
}

// An id given to two elements under the same parent id is reported; the same id under two
// different ids is not.
TEST_F(WindowFrameTest, AnIdGivenTwiceInAFrameIsReported) {
  bool twice = false;
  open([&](Window&, Context<Probe>&) {
    auto list = div().id("list");
    list.child(div().id("row"));
    list.child(div().id(twice ? "row" : "other"));
    return div()
        .size_full()
        .child(std::move(list))
        .child(div().id("panel").child(div().id("row")));
  });
  ::testing::internal::CaptureStderr();
  window_->draw_frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  twice = true;
  ::testing::internal::CaptureStderr();
  window_->draw_frame();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("\"list/row\""), std::string::npos) << log;
  EXPECT_EQ(log.find("panel"), std::string::npos) << log;
}

}  // namespace
}  // namespace kit
