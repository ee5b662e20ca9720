/*
 * Drives one window with simulated input and a test clock, and checks event order, styles,
 * scrolling, focus, drops, element state and when frames are drawn. Each test hands open() a build
 * closure, which returns the element tree, and looks elements up by id through at(). Listeners
 * report into log_ or into locals captured by reference, so a test can flip a flag and have the
 * next event or build see it. Input changes state at once, but its look shows only in a frame
 * drawn afterwards.
 */
#include "kit/app.h"
#include "probe.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

class WindowTest : public ProbeWindowTest {
 protected:
  // Draws one frame straight away, because at() needs laid-out elements. Tests that count frames
  // must allow for this first one.
  void open(std::function<Element(Window&, Context<Probe>&)> build, Size size = {400, 300}) {
    open_probe(std::move(build), size);
    window_->draw_frame();
  }
  // Dereferences without a check, so the id must be in the frame last drawn. The bounds come back
  // as a copy and do not follow later layouts.
  Bounds at(const char* id) { return *window_->element_bounds(id); }

  std::vector<std::string> log_;
};

TEST_F(WindowTest, CaptureRunsOutsideInAndBubbleStopsWhereAsked) {
  // The generic first parameter lets one recorder serve any event type. The label is captured by
  // value because the listener runs long after note() has returned.
  auto note = [this](std::string s) {
    return [this, s](const auto&, Window&, App&) { log_.push_back(s); };
  };
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .capture_any_mouse_down(note("root capture"))
        .on_mouse_down(MouseButton::Left, note("root bubble"))
        .child(div()
                   .id("outer")
                   .size(200)
                   .on_mouse_down(MouseButton::Left, note("outer bubble"))
                   .child(div().id("inner").size(50).on_mouse_down(
                       MouseButton::Left,
                       [this](const MouseDownEvent&, Window& w, App&) {
                         log_.push_back("inner bubble");
                         w.stop_propagation();
                       })))
        .child(div().id("other").size(20).on_mouse_down_out(note("other: down outside")));
  });
  // The root's capture listener runs first and "other" hears a press outside itself. Then the
  // innermost element stops the event, so neither "outer bubble" nor "root bubble" is logged.
  window_->simulate_mouse_down(at("inner").center());
  EXPECT_EQ(log_,
            (std::vector<std::string>{"root capture", "other: down outside", "inner bubble"}));
  log_.clear();
  // The point is (160, 160) within the 200-pixel box, clear of the inner one. The bubble listeners
  // ask for the left button, so a right press reaches only the two that take any button.
  window_->simulate_mouse_down(at("outer").center() + Point{60, 60}, MouseButton::Right);
  EXPECT_EQ(log_, (std::vector<std::string>{"root capture", "other: down outside"}));
}

TEST_F(WindowTest, ClickNeedsPressAndReleaseOnTheSameElement) {
  int clicks = 0, ups_outside = 0, count = 0;
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .child(div()
                   .id("button")
                   .size(80, 30)
                   .on_click([&](const ClickEvent& e, Window&, App&) {
                     ++clicks;
                     count = e.click_count();
                   })
                   .on_mouse_up_out(MouseButton::Left,
                                    [&](const MouseUpEvent&, Window&, App&) { ++ups_outside; }))
        .child(div().id("elsewhere").size(80, 30));
  });
  // One call with a click count of 2 stands for a double click: the listener runs once and reads 2
  // from the event.
  window_->simulate_click(at("button").center(), {}, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(count, 2);
  // The release lands on another element, so no click follows, while the button's listener for
  // releases outside it runs. The click before was released inside and left that counter at 0.
  window_->simulate_mouse_down(at("button").center());
  window_->simulate_mouse_up(at("elsewhere").center());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ups_outside, 1);
}

TEST_F(WindowTest, HoverListenersMovesAndWindowLevelMoves) {
  std::vector<std::string> moves;
  open([&](Window& w, Context<Probe>&) {
    w.on_mouse_move([&](const MouseMoveEvent& e, Window&, App&) {
      moves.push_back(e.dragging() ? "window drag" : "window move");
    });
    return div()
        .size_full()
        .flex_row()
        .child(div().id("a").size(100).on_hover(
            [&](bool h, Window&, App&) { log_.push_back(h ? "enter a" : "leave a"); }))
        .child(div().id("b").size(100).on_mouse_move(
            [&](const MouseMoveEvent&, Window&, App&) { moves.push_back("b move"); }));
  });
  // "a" has no move listener, so this move logs only the window's entry. The next one, with the
  // left button held, leaves "a", reaches "b" and then the window's listener, which sees it as a
  // drag.
  window_->simulate_mouse_move(at("a").center());
  window_->simulate_mouse_move(at("b").center(), MouseButton::Left);
  EXPECT_EQ(log_, (std::vector<std::string>{"enter a", "leave a"}));
  EXPECT_EQ(moves, (std::vector<std::string>{"window move", "b move", "window drag"}));
}

TEST_F(WindowTest, HoverPressedAndGroupStylesReplaceTheOwnStyle) {
  const Hsla base = rgb(0x202020), hover = rgb(0x808080), pressed = rgb(0xff0000);
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .bg(base)
        .child(div()
                   .id("button")
                   .size(100, 40)
                   .bg(base)
                   .hover([&](StyleRefinement& s) { s.bg(hover); })
                   .hover([&](StyleRefinement& s) { s.opacity(0.5f); })  // replaces the first
                   .active([&](StyleRefinement& s) { s.bg(pressed); }))
        .child(div().id("group").group("row").size(100, 40).child(
            div().id("member").size(10).bg(hover).opacity(0).group_hover(
                "row", [](StyleRefinement& s) { s.opacity(1); })));
  });
  // Draws afresh on each call, so the colour reflects the input simulated just before. The point
  // serves directly as a pixel index into the image.
  auto color_at = [&](Point p) {
    QImage img = window_->draw_frame();
    return img.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  Point button = at("button").center();
  window_->simulate_mouse_move(button);
  // Half-transparent base over the same base stays 0x20. Had the first hover style survived, the
  // pixel would be halfway between 0x20 and 0x80, about 0x50.
  EXPECT_EQ(color_at(button), base.to_qcolor()) << "only the opacity of the second hover style";
  window_->simulate_mouse_down(button);
  // Hover and pressed styles combine: red is about (255 + 32) / 2 = 143 and green (0 + 32) / 2 =
  // 16, which the two limits allow for.
  QColor down = color_at(button);
  EXPECT_GT(down.red(), 120) << "pressed while the button is down, at half opacity";
  EXPECT_LT(down.green(), 30);
  window_->simulate_mouse_up(button);
  Point member = at("member").center();
  EXPECT_EQ(color_at(member), base.to_qcolor());
  // The group is 100 wide, so this is x = 80 within it, outside the 10-pixel member. The member
  // must react to its group, not to a hover of its own.
  window_->simulate_mouse_move(at("group").center() + Point{30, 0});
  EXPECT_EQ(color_at(member), hover.to_qcolor()) << "shown while its group is hovered";
}

TEST_F(WindowTest, WheelScrollsABoxByLinesAndCaptureCanTakeIt) {
  // Declared outside the closure so that rebuilds attach to the same handle and the test can read
  // the offset from it.
  ScrollHandle handle;
  bool take = false;
  open([&](Window&, Context<Probe>&) {
    auto list = div()
                    .id("list")
                    .h(100)
                    .flex_col()
                    .line_height(20)
                    .overflow_y_scroll()
                    .track_scroll(handle)
                    .capture_scroll_wheel([&](const ScrollWheelEvent&, Window& w, App&) {
                      if (take) w.stop_propagation();
                    });
    // Without the shrink setting the ten rows would be squeezed into the 100-pixel box and leave
    // nothing to scroll. At full height they need 400, so the offset can reach 400 - 100 = 300.
    for (int i = 0; i < 10; ++i) list.child(div().h(40).flex_shrink_0());
    return div().size_full().line_height(20).child(list);
  });
  Point p = at("list").center();
  // The flag marks the delta as lines: 3 lines of 20 pixels make 60. Offsets grow negative as the
  // content moves up.
  window_->simulate_wheel(p, {true, {0, -3}});
  EXPECT_EQ(handle.offset().y, -60);
  EXPECT_EQ(handle.max_offset().y, 300);
  // This delta is in pixels; -60 - 1000 would overshoot, so the offset stops at -300.
  window_->simulate_wheel(p, {false, {0, -1000}});
  EXPECT_EQ(handle.offset().y, -300) << "clamped to the end";
  // The listener reads the flag by reference, so no rebuild is needed. It runs before the list
  // scrolls; without the stop the offset would become -200.
  take = true;
  window_->simulate_wheel(p, {false, {0, 100}});
  EXPECT_EQ(handle.offset().y, -300);
  window_->draw_frame();
  // Scrolling moves the rows, not the box that holds them.
  EXPECT_EQ(at("list").top(), 0);
}

TEST_F(WindowTest, ClicksFocusTheDeepestFocusableElement) {
  // Created once outside the closure, so every build tracks the same two handles and focus can be
  // asked for after a redraw.
  FocusHandle outer = FocusHandle::create(), inner = FocusHandle::create();
  open([&](Window&, Context<Probe>&) {
    return div().id("outer").size_full().track_focus(outer).child(
        div().id("inner").size(50).track_focus(inner));
  });
  // Both elements under the pointer can take focus. The inner one gets it, and the outer one only
  // reports that focus lies within it.
  window_->simulate_click(at("inner").center());
  window_->draw_frame();
  EXPECT_TRUE(inner.is_focused(*window_));
  EXPECT_TRUE(outer.contains_focused(*window_));
  // Inside the 400 by 300 window but beyond the 50-pixel inner box, so the outer element is now
  // the deepest one hit.
  window_->simulate_click({300, 200});
  window_->draw_frame();
  EXPECT_TRUE(outer.is_focused(*window_));
}

TEST_F(WindowTest, OccludingElementsBlockThoseBelow) {
  int below = 0;
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .child(div().id("below").size(100).on_click(
            [&](const ClickEvent&, Window&, App&) { ++below; }))
        .child(div().absolute().inset(0).occlude());
  });
  // The covering element comes later in the tree and fills the window. It has no listeners, so
  // occlude() alone has to keep the click from the element below.
  window_->simulate_click(at("below").center());
  EXPECT_EQ(below, 0);
}

TEST_F(WindowTest, ModifiersAndDropsOfPaths) {
  std::vector<std::string> drops;
  std::vector<ExternalDragEvent::Kind> drags;
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .on_modifiers_changed([&](const ModifiersChangedEvent& e, Window&, App&) {
          log_.push_back(e.modifiers.control ? "ctrl held" : "ctrl released");
        })
        .child(div()
                   .id("target")
                   .size(100)
                   .bg(rgb(0x000000))
                   .drag_over_paths([](StyleRefinement& s) { s.bg(rgb(0xffffff)); })
                   .on_drop_paths([&](const ExternalPaths& e, Window&, App&) {
                     drops.insert(drops.end(), e.paths.begin(), e.paths.end());
                   }));
  });
  auto sub = window_->observe_external_drags(
      [&](const ExternalDragEvent& e, Window&, App&) { drags.push_back(e.kind); });
  window_->simulate_modifiers({.control = true});
  // Repeats the same modifiers to show that listeners hear changes only: three calls give two log
  // entries.
  window_->simulate_modifiers({.control = true});
  window_->simulate_modifiers({});
  EXPECT_EQ(log_, (std::vector<std::string>{"ctrl held", "ctrl released"}));

  ExternalContent content;
  // The test creates neither file; only the names travel with the drag.
  content.entries.push_back(ClipboardEntry::of_paths({"/tmp/a.png", "/tmp/b.txt"}));
  Point p = at("target").center();
  window_->simulate_external_drag({ExternalDragEvent::Kind::Entered, p, content});
  EXPECT_TRUE(window_->external_drag_active());
  QImage over = window_->draw_frame();
  EXPECT_EQ(over.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y)), QColor(Qt::white));
  // The drop delivers the paths to the element under the point and ends the drag. Observers get no
  // further event after Dropped.
  window_->simulate_external_drag({ExternalDragEvent::Kind::Dropped, p, content});
  EXPECT_EQ(drops, (std::vector<std::string>{"/tmp/a.png", "/tmp/b.txt"}));
  EXPECT_FALSE(window_->external_drag_active());
  EXPECT_EQ(drags, (std::vector<ExternalDragEvent::Kind>{ExternalDragEvent::Kind::Entered,
                                                         ExternalDragEvent::Kind::Dropped}));
}

// Counts its frames in state kept under its id.
struct CountingElement : CustomElement {
  int* seen;
  explicit CountingElement(int* s) : seen(s) {}
  // The state starts at 0, so the first frame an element appears in stores 1.
  void prepaint(const Bounds&, Window& w, App&) override { *seen = ++*w.element_state<int>(); }
};

TEST_F(WindowTest, ElementStateLivesWhileItsElementAppearsAndProbesReportBounds) {
  bool show = true;
  int seen = 0;
  Cell<Bounds> probe;
  open([&](Window&, Context<Probe>&) {
    auto root = div().size_full().p(10).child(size_probe(probe).h(30));
    // Each build makes a new CountingElement, so a count held in the object would be lost. The id
    // ties the state to the element across frames.
    if (show) root.child(custom(std::make_shared<CountingElement>(&seen)).id("counter").size(10));
    return root;
  });
  window_->draw_frame();
  // open() drew the first frame and the call above the second.
  EXPECT_EQ(seen, 2);
  // Padding of 10 on both sides leaves 400 - 20 = 380 of the width.
  EXPECT_EQ(probe.get(), bounds(10, 10, 380, 30));
  show = false;
  // One frame without the element is enough to drop its state, so the count restarts at 1 rather
  // than going on to 3.
  window_->draw_frame();
  show = true;
  window_->draw_frame();
  EXPECT_EQ(seen, 1) << "the state went with the element";
}

TEST_F(WindowTest, FramesOnlyWhenAsked) {
  bool animate = false;
  open([&](Window& w, Context<Probe>&) {
    if (animate) w.request_animation_frame();
    return div().size_full();
  });
  // Lets work left over from opening finish, so that the baseline count is steady.
  app_.run_until_idle();
  uint64_t idle = window_->frames_drawn();
  app_.advance_clock(milliseconds(500));
  EXPECT_EQ(window_->frames_drawn(), idle) << "an idle window draws nothing";

  animate = true;
  // Setting the flag draws nothing by itself. This refresh gets the first frame, whose build then
  // asks for the next.
  window_->refresh();
  app_.advance_clock(milliseconds(100));
  EXPECT_GE(window_->frames_drawn(), idle + 5) << "animation frames follow each other";

  animate = false;
  // A frame requested while the flag was still set may be waiting. This lets it run, and its build
  // asks for no more.
  app_.advance_clock(milliseconds(20));
  uint64_t settled = window_->frames_drawn();
  app_.advance_clock(milliseconds(100));
  EXPECT_EQ(window_->frames_drawn(), settled);

  // A notify of the root view asks for a frame.
  window_->root<Probe>()->update(app_, [](Probe&, Context<Probe>& cx) { cx.notify(); });
  app_.run_until_idle();
  EXPECT_EQ(window_->frames_drawn(), settled + 1);
}

TEST_F(WindowTest, ChildViewsRefreshTheWindowThatDrewThem) {
  auto child = app_.new_entity<Probe>([](Context<Probe>&) {
    return Probe{[](Window&, Context<Probe>&) { return div().id("child").size(10); }};
  });
  open([&](Window&, Context<Probe>&) { return div().size_full().child(view(child)); });
  EXPECT_TRUE(window_->element_bounds("child"));
  // The window must be settled here, or the check after the notify would prove nothing.
  EXPECT_FALSE(window_->needs_frame());
  // Only the child is notified, not the root view. The event loop is not run afterwards, so the
  // request is still pending when it is checked.
  child.update(app_, [](Probe&, Context<Probe>& cx) { cx.notify(); });
  EXPECT_TRUE(window_->needs_frame());
}

}  // namespace
}  // namespace kit
