/*
 * Scrolling is driven here through wheel events, scrollbar drags and direct calls on a
 * ScrollHandle, and checked by the handle's offsets and by the pixels of drawn frames. The handle
 * is the shared state: the scroll box tracks it, the scrollbar reads and moves it, and the test
 * inspects it from outside. Offsets are zero at the start and go negative towards the end, while
 * max_offset() is positive. Layout gives a handle its limits, so a test draws a frame before it
 * relies on them. The last tests cover the painting helpers for faded edges and nested clips.
 */
#include <cmath>
#include <functional>
#include <string>

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QStyleHints>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "kit/mask.h"
#include "kit/paint.h"
#include "kit/scrollbar.h"
#include "probe.h"

namespace kit {
namespace {

// Opens a window over a build function and draws it once, so that bounds and scroll limits exist
// when open() returns. The build function runs again for later frames, which is why tests can
// change captured locals and see the effect in the next draw.
class ScrollTest : public ProbeWindowTest {
 protected:
  void open(std::function<Element(Window&)> build, Size size = {400, 300}) {
    open_probe(std::move(build), size);
    frame_ = window_->draw_frame();
  }
  // The id must belong to an element of a drawn frame, since the lookup is dereferenced unchecked.
  Bounds at(const char* id) { return *window_->element_bounds(id); }
  // Reads the stored image with window coordinates used directly as pixel positions, cutting off
  // fractions: 192.5 reads column 192.
  QColor pixel(float x, float y) const {
    return frame_.pixelColor(static_cast<int>(x), static_cast<int>(y));
  }

  // The image that pixel() reads. It changes only by assignment, so a test that draws again must
  // store the result here before it samples.
  QImage frame_;
};

// A column of rows 40 px high that scrolls on `handle`.
Element rows(std::string id, const ScrollHandle& handle, int count, float height) {
  // Rows that may not shrink make the list overflow its height: 10 rows in 100 px give 400 - 100 =
  // 300 px of scroll.
  auto list = div().id(std::move(id)).h(height).flex_col().overflow_y_scroll().track_scroll(handle);
  for (int i = 0; i < count; ++i) list.child(div().h(40).flex_shrink_0());
  return list;
}

TEST_F(ScrollTest, WheelScrollsTheInnermostBoxThatCanStillScroll) {
  ScrollHandle outer, inner, both;
  open([&](Window&) {
    auto grid =
        div().id("both").size(100).overflow_scroll().track_scroll(both).child(div().w(300).h(250));
    // The inner box holds 200 px of rows in 100 px and so scrolls by 100. The outer one holds that
    // box and ten rows, 500 px in 200, and scrolls by 300.
    auto list = rows("outer", outer, 0, 200).child(rows("inner", inner, 5, 100).flex_shrink_0());
    for (int i = 0; i < 10; ++i) list.child(div().h(40).flex_shrink_0());
    return div().size_full().line_height(20).flex_row().child(list.w(200)).child(grid);
  });
  Point over_inner = at("inner").center();
  // One wheel event and the absolute offsets expected after it. The steps build on each other, so
  // their order matters. A delta marked true counts lines, one marked false counts pixels.
  struct Step {
    const char* what;
    ScrollDelta delta;
    Point outer, inner;
  };
  // With lines of 20 px, two lines make 40 px. The next event asks for far more than the inner box
  // has left, yet the outer box does not receive the rest; it moves only with a later event that
  // finds the inner box at its end.
  Step steps[] = {
      {"two lines scroll the inner box by the line height", {true, {0, -2}}, {0, 0}, {0, -40}},
      {"pixels past its end clamp the inner box", {false, {0, -1000}}, {0, 0}, {0, -100}},
      {"the inner box at its end lets the outer one scroll",
       {false, {0, -30}},
       {0, -30},
       {0, -100}},
      {"back up, the inner box scrolls first", {false, {0, 50}}, {0, -30}, {0, -50}},
      {"a horizontal wheel moves neither of two vertical boxes",
       {true, {-3, 0}},
       {0, -30},
       {0, -50}},
  };
  for (const auto& s : steps) {
    window_->simulate_wheel(over_inner, s.delta);
    EXPECT_EQ(outer.offset(), s.outer) << s.what;
    EXPECT_EQ(inner.offset(), s.inner) << s.what;
    window_->draw_frame();
    // Scrolling the outer box carries the inner one along, so the pointer position is taken anew
    // from the frame just drawn.
    over_inner = at("inner").center();
  }
  // The content is 300 x 250 in a box of 100, so the limits are 200 and 150: -500 is cut to -200,
  // while -30 fits.
  window_->simulate_wheel(at("both").center(), {false, {-500, -30}});
  EXPECT_EQ(both.offset(), (Point{-200, -30})) << "both axes at once, each clamped";
}

// A wheel notch from the platform scrolls as many lines as the desktop's setting says.
TEST_F(ScrollTest, ANotchScrollsTheDesktopsWheelLines) {
  ScrollHandle handle;
  open([&](Window&) {
    return div().size_full().line_height(20).child(rows("list", handle, 40, 200));
  });
  QStyleHints* hints = QGuiApplication::styleHints();
  // The setting belongs to the whole application, so it is put back at the end, or later tests
  // would run with five lines.
  const int saved = hints->wheelScrollLines();
  struct Case {
    int lines;     // the desktop's setting
    float offset;  // after one notch down
  };
  // One notch moves lines times line height: 3 * 20 = 60 px and 5 * 20 = 100 px.
  for (const Case& c : {Case{3, -60}, Case{5, -100}}) {
    hints->setWheelScrollLines(c.lines);
    handle.set_offset({});
    const Point centre = at("list").center();
    const QPointF over(centre.x, centre.y);
    // Qt reports a wheel angle in eighths of a degree, and a usual notch is 15 degrees, hence 120.
    // The pixel delta is left empty, so only the angle tells how far to scroll.
    QWheelEvent notch(over, over, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Goes through Qt's own event delivery instead of simulate_wheel(), so the conversion from a
    // platform event is tested too. sendEvent() returns after the event is handled, and the offset
    // can be read at once.
    QCoreApplication::sendEvent(window_->qt_window()->centralWidget(), &notch);
    EXPECT_EQ(handle.offset(), (Point{0, c.offset})) << c.lines << " lines";
  }
  hints->setWheelScrollLines(saved);
}

// Offsets set from code are checked after a draw, when the limits of the current content are
// known.
TEST_F(ScrollTest, OffsetsAreClampedAndScrollToBottomFollowsNewContent) {
  ScrollHandle handle;
  int count = 10;
  open([&](Window&) { return div().size_full().child(rows("list", handle, count, 100)); });
  EXPECT_EQ(handle.max_offset(), (Point{0, 300}));
  handle.set_offset({-20, -9999});
  window_->draw_frame();
  EXPECT_EQ(handle.offset(), (Point{0, -300}))
      << "past the end, and on an axis that does not scroll";
  handle.set_offset({0, 50});
  window_->draw_frame();
  EXPECT_EQ(handle.offset(), (Point{0, 0}));

  // `count` is captured by reference, so the next build has 15 rows. The bottom must then be the
  // new one, 600 - 100 = 500, and not the 300 known when the request was made.
  count = 15;  // grows in the frame that asks for the bottom
  handle.scroll_to_bottom();
  window_->draw_frame();
  EXPECT_EQ(handle.max_offset(), (Point{0, 500}));
  EXPECT_EQ(handle.offset(), (Point{0, -500}));
  EXPECT_EQ(handle.bounds(), at("list"));
  window_->draw_frame();
  EXPECT_EQ(handle.offset(), (Point{0, -500})) << "asked once, not pinned";
}

// A scrollbar whose looks are told apart by colour: idle red, hovered green, dragged blue.
ScrollbarOptions test_bar(ScrollbarAxes axes = ScrollbarAxes::Vertical,
                          ScrollbarVisibility visibility = ScrollbarVisibility::Always) {
  // Only colours, axes and visibility are set; sizes and insets stay at their defaults, on which
  // the expected pixel positions below depend.
  ScrollbarOptions o;
  o.axes = axes;
  o.visibility = visibility;
  o.style.idle.color = rgb(0xff0000);
  o.style.hovered.color = rgb(0x00ff00);
  o.style.dragged.color = rgb(0x0000ff);
  return o;
}

// Any dark channel counts. Pure red, green and blue each have two channels at zero, so all three
// looks of the thumb pass, while the white background does not.
bool painted(const QColor& c) {
  return c.red() < 128 || c.green() < 128 || c.blue() < 128;
}

// The first and last painted pixels along a line of `length` pixels from `from`, as distances
// from it; -1 when none.
std::pair<int, int> painted_span(const QImage& img, Point from, bool down, int length) {
  // Both ends are inclusive, so a thumb from 2 to 99 is 98 px long. `last` moves on with each hit,
  // so a gap inside the span goes unnoticed.
  int first = -1, last = -1;
  for (int i = 0; i < length; ++i) {
    int x = static_cast<int>(from.x) + (down ? 0 : i),
        y = static_cast<int>(from.y) + (down ? i : 0);
    if (!painted(img.pixelColor(x, y))) continue;
    if (first < 0) first = i;
    last = i;
  }
  return {first, last};
}

Element list_with_bar(const ScrollHandle& handle, float content, ScrollbarOptions options,
                      std::function<void()> on_press = {}) {
  // The bar is a sibling of the scroll box inside a relative frame, not a child of it, so it does
  // not scroll away with the content. `on_press` counts the left presses that reach the scroll box
  // and may be empty.
  return div()
      .size_full()
      .bg(rgb(0xffffff))
      .child(div()
                 .id("frame")
                 .relative()
                 .w(200)
                 .h(200)
                 .child(div()
                            .size_full()
                            .overflow_scroll()
                            .track_scroll(handle)
                            .on_mouse_down(MouseButton::Left,
                                           [on_press](const MouseDownEvent&, Window&, App&) {
                                             if (on_press) on_press();
                                           })
                            .child(div().w(200).h(content)))
                 .child(scrollbar("bar", handle, options)));
}

TEST_F(ScrollTest, ThumbLengthAndPositionFollowTheHandle) {
  struct Case {
    const char* what;
    float content, offset;
    int first, last;  // painted rows of the thumb, relative to the box; -1 when none
  };
  // Track 200 px, idle inset 2: the thumb has 196 px of room.
  Case cases[] = {
      {"half the content in view, at the top", 400, 0, 2, 99},
      {"half the content in view, at the end", 400, -200, 100, 197},
      {"a long list keeps the minimum length, in the middle", 4000, -1900, 82, 117},
      {"content that fits shows no thumb", 200, 0, -1, -1},
  };
  for (const auto& c : cases) {
    ScrollHandle handle;
    handle.set_offset({0, c.offset});
    open([&](Window&) { return list_with_bar(handle, c.content, test_bar()); });
    frame_ = window_->draw_frame();
    Bounds box = at("frame");
    auto [first, last] = painted_span(frame_, {box.right() - 5, box.top()}, true, 200);
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
    // The idle thumb covers the strip from 7 to 2 px off the right edge, so 8 px off must still be
    // background.
    EXPECT_FALSE(painted(pixel(box.right() - 8, box.top() + 50))) << c.what << ": 5 px wide";
    // The build function refers to this pass's handle, so the window is closed before the handle
    // goes out of scope.
    window_->close();
    app_.run_until_idle();
  }
}

TEST_F(ScrollTest, HoveredThumbGrowsAndDraggingItScrolls) {
  ScrollHandle handle;
  int presses = 0;
  open([&](Window&) { return list_with_bar(handle, 400, test_bar(), [&] { ++presses; }); });
  Bounds box = at("frame");
  Point on_thumb{box.right() - 4, box.top() + 40};
  window_->simulate_mouse_move(on_thumb);
  frame_ = window_->draw_frame();
  // The hovered thumb reaches 8 px from the edge, one more than the idle one, so this column is
  // green only if the thumb has grown.
  EXPECT_EQ(pixel(box.right() - 7.5f, box.top() + 50), QColor(0, 255, 0)) << "7 px wide, inset 1";
  EXPECT_EQ(pixel(box.right() - 0.5f, box.top() + 50), QColor(255, 255, 255));

  // Hovered, the thumb has 198 px of room and is 99 long: 99 px of travel for 200 px of scroll.
  window_->simulate_mouse_down(on_thumb);
  // 49.5 of 99 px of travel is half, thus 100 of the 200 px of scroll. The pointer also strays 60
  // px sideways, which must not end the drag.
  window_->simulate_mouse_move(on_thumb + Point{-60, 49.5f}, MouseButton::Left);
  EXPECT_EQ(handle.offset(), (Point{0, -100}));
  frame_ = window_->draw_frame();
  EXPECT_EQ(pixel(box.right() - 4, box.top() + 120), QColor(0, 0, 255)) << "dragged look";
  window_->simulate_mouse_move(on_thumb + Point{-60, 500}, MouseButton::Left);
  EXPECT_EQ(handle.offset(), (Point{0, -200})) << "clamped at the end";
  window_->simulate_mouse_up(on_thumb + Point{-60, 500});
  // Moves the pointer off the bar without a button, so the offset must stay and the thumb must
  // lose its dragged look.
  window_->simulate_mouse_move(on_thumb + Point{-60, 0});
  EXPECT_EQ(handle.offset(), (Point{0, -200})) << "released";
  frame_ = window_->draw_frame();
  EXPECT_EQ(pixel(box.right() - 4, box.top() + 150), QColor(255, 0, 0)) << "idle again";

  EXPECT_EQ(presses, 0) << "presses on the thumb stay with the bar";
  // At the end of the scroll the thumb fills the lower half of the track, so 20 px from the top is
  // bare track.
  window_->simulate_click({box.right() - 4, box.top() + 20});
  EXPECT_EQ(handle.offset(), (Point{0, -200})) << "a press on the track off the thumb";
  EXPECT_EQ(presses, 0);
  // A press on the content does count, which shows that the zeros above come from the bar and not
  // from a dead counter.
  window_->simulate_click(box.center());
  EXPECT_EQ(presses, 1);
}

TEST_F(ScrollTest, BothBarsLeaveEachOtherTheCorner) {
  ScrollHandle handle;
  open([&](Window&) {
    return div()
        .size_full()
        .bg(rgb(0xffffff))
        .child(div()
                   .id("frame")
                   .relative()
                   .size(200)
                   .child(div().size_full().overflow_scroll().track_scroll(handle).child(
                       div().size(400)))
                   .child(scrollbar("bar", handle, test_bar(ScrollbarAxes::Both))));
  });
  // Each track gives up 9 px, the 5 px width of the other thumb with 2 px on both sides. The thumb
  // ends at 2 + 93.5 = 95.5, on half a pixel, hence the tolerance of 1.
  Bounds box = at("frame");
  // Tracks of 191 px: 187 px of room, a thumb of 93.5 px.
  auto [vfirst, vlast] = painted_span(frame_, {box.right() - 5, box.top()}, true, 200);
  EXPECT_EQ(vfirst, 2);
  EXPECT_NEAR(vlast, 95, 1);
  auto [hfirst, hlast] = painted_span(frame_, {box.left(), box.bottom() - 5}, false, 200);
  EXPECT_EQ(hfirst, 2);
  EXPECT_NEAR(hlast, 95, 1);
}

TEST_F(ScrollTest, BarShownWhileScrollingLingersThenFades) {
  struct Case {
    const char* what;
    bool reduce_motion;
    double ms;
    int alpha;  // of the thumb's red over white, 0..255
  };
  // The times lie around a one-second wait and a fade of about 200 ms after it: 1100 ms is
  // halfway. With reduced motion the bar disappears right after the wait.
  Case cases[] = {
      {"just scrolled", false, 0, 255},
      {"lingering", false, 900, 255},
      {"half faded", false, 1100, 128},
      {"gone", false, 1250, 0},
      {"without animations, gone at once", true, 1001, 0},
  };
  for (const auto& c : cases) {
    app_.set_reduce_motion(c.reduce_motion);
    ScrollHandle handle;
    open([&](Window&) {
      return list_with_bar(handle, 400,
                           test_bar(ScrollbarAxes::Vertical, ScrollbarVisibility::WhileScrolling));
    });
    Bounds box = at("frame");
    Point thumb{box.right() - 4, box.top() + 60};
    EXPECT_EQ(pixel(thumb.x, thumb.y), QColor(255, 255, 255)) << c.what << ": hidden at first";
    // The wheel turns 50 px away from the centre, clear of the bar, so hovering cannot be what
    // makes the thumb appear.
    window_->simulate_wheel(box.center() - Point{50, 0}, {false, {0, -10}});
    window_->draw_frame();
    app_.advance_clock(milliseconds(c.ms));
    frame_ = window_->draw_frame();
    // Red over white leaves the red channel at 255 and lowers green as the thumb gets more opaque,
    // so 255 less green is the thumb's alpha.
    EXPECT_NEAR(255 - pixel(thumb.x, thumb.y).green(), c.alpha, 2) << c.what;
    uint64_t frames = window_->frames_drawn();
    app_.advance_clock(milliseconds(40));  // longer than a frame at 30 Hz
    // Before and after the fade the picture stands still, so advancing the clock must not cause
    // any drawing.
    EXPECT_EQ(window_->frames_drawn() > frames, c.alpha > 0 && c.alpha < 255)
        << c.what << ": frames only while fading";
    window_->close();
    app_.run_until_idle();
  }
}

// Paints what it holds with its edges faded.
class Faded : public CustomElement {
 public:
  explicit Faded(EdgeFade fade) : fade_(fade) {}
  void paint(const Bounds& b, Window&, App&, Painter& p,
             const std::function<void()>& paint_children) override {
    // The children are painted through the callback inside the helper, so the fade applies to
    // their finished pixels and not to the background behind them.
    with_edge_fade(p, b, fade_, paint_children);
  }

 private:
  EdgeFade fade_;
};

TEST_F(ScrollTest, EdgeFadedListFadesTowardsItsEdges) {
  ScrollHandle handle;
  // Starts five rows down, so that content continues past both the top and the bottom edge.
  handle.set_offset({0, -200});
  open([&](Window&) {
    auto list = div().size_full().flex_col().overflow_y_scroll().track_scroll(handle);
    for (int i = 0; i < 20; ++i) {
      list.child(div()
                     .h(40)
                     .flex_shrink_0()
                     .flex_row()
                     .items_center()
                     .pl(12)
                     .bg(rgb(0x000000))
                     .border_b(1)
                     .border_color(rgb(0x303030))
                     .text_color(rgb(0xffffff))
                     .text_size(13)
                     .child("Row " + std::to_string(i)));
    }
    return div()
        .size_full()
        .bg(rgb(0xffffff))
        .p(20)
        .child(custom(std::make_shared<Faded>(EdgeFade{36, 0, 36, 0}))
                   .id("faded")
                   .w(200)
                   .h(200)
                   .child(list));
  });
  frame_.save("/tmp/scroll-edge-faded-list.png");
  Bounds box = at("faded");
  // The list is black over white: how dark a pixel is tells how much of the list it keeps.
  auto kept = [&](float dy) {
    // White shows through where the list fades: red 255 means nothing is kept, red 0 means all of
    // it.
    return (255 - pixel(box.right() - 20, box.top() + dy).red()) / 255.0;
  };
  EXPECT_NEAR(kept(0), 0, 0.01) << "vanishes at the edge";
  // Pixel 17 has its centre 17.5 px from the edge, so it keeps (17.5 / 36) squared, about 0.24.
  EXPECT_NEAR(kept(17), std::pow(17.5 / 36, 2), 0.01) << "b squared along the ramp";
  EXPECT_NEAR(kept(100), 1, 0.01) << "untouched in the middle";
  EXPECT_NEAR(kept(200 - 17.5f), std::pow(17.5 / 36, 2), 0.01) << "the bottom fades alike";
  EXPECT_EQ(pixel(box.left() - 1, box.top() + 1), QColor(255, 255, 255)) << "outside the box";
}

TEST(EdgeFadeFactor, TheNearestFadingEdgeDecides) {
  Bounds box = bounds(0, 0, 100, 100);
  struct Case {
    const char* what;
    EdgeFade fade;
    Point at;
    float want;
  };
  // Widths are given as top, right, bottom, left, and 0 means the edge does not fade. The factor
  // is the distance over the width, squared: 18 / 36 gives 0.25. In the corner, 2 / 10 on the left
  // beats 18 / 36 on top and gives 0.04.
  Case cases[] = {
      {"no fading edge", {0, 0, 0, 0}, {0, 0}, 1},
      {"at a fading edge", {36, 0, 0, 0}, {50, 0}, 0},
      {"halfway along the ramp", {36, 0, 0, 0}, {50, 18}, 0.25f},
      {"past the ramp", {36, 0, 0, 0}, {50, 36}, 1},
      {"a corner takes the smaller of two ramps", {36, 0, 0, 10}, {2, 18}, 0.04f},
      {"a ramp shorter than 1 px spans 1 px", {0, 0, 0.5f, 0}, {50, 99.5f}, 0.25f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(edge_fade_factor(box, c.fade, c.at), c.want, 1e-5) << c.what;
  }
}

TEST_F(ScrollTest, ContentMasksIntersect) {
  open([&](Window&) {
    return div()
        .size_full()
        .bg(rgb(0xffffff))
        .child(canvas([](const Bounds& b, Window&, Painter& p) {
                 with_content_mask(p, bounds(b.left(), b.top(), 100, 100), [&] {
                   // The outer clip covers 0 to 100 and this one 50 to 150, so filling the whole
                   // canvas blackens only the square from 50 to 100. The mask lasts until the end
                   // of the lambda.
                   ContentMask inner(p, bounds(b.left() + 50, b.top() + 50, 100, 100));
                   p.fill(b, rgb(0x000000));
                 });
                 // Painted after both masks have ended and outside each of them, so it appears
                 // only if the clip was restored.
                 p.fill(bounds(b.left() + 150, b.top() + 150, 10, 10), rgb(0x000000));
               })
                   .id("canvas")
                   .size(200));
  });
  Bounds b = at("canvas");
  struct Case {
    float x, y;
    bool black;
  } cases[] = {
      {75, 75, true}, {25, 75, false}, {75, 25, false}, {125, 125, false}, {155, 155, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(pixel(b.left() + c.x, b.top() + c.y).red() == 0, c.black) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace kit
