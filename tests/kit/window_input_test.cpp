// The walk of events through a window's elements, and the keyboard state across focus changes.
#include "kit/app.h"
#include "probe.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

class WindowInputTest : public ::testing::Test {
 protected:
  void open(std::function<Element(Window&, Context<Probe>&)> build) {
    WindowOptions options;
    options.size = {400, 300};
    window_ = &app_.open_window(options, [&](Window&, App& app) {
      return app.new_entity<Probe>([&](Context<Probe>&) { return Probe{build}; });
    });
    window_->draw_frame();
  }

  App app_{AppOptions::for_testing()};
  Window* window_ = nullptr;
  std::vector<std::string> log_;
};

// Mouse moves and key releases walk the same way as presses: capture from the root in, then
// bubble from the target out, and a capture listener that stops the event keeps it from the
// target.
TEST_F(WindowInputTest, MovesAndKeyReleasesHaveACapturePhaseThatCanStopThem) {
  FocusHandle focus = FocusHandle::create();
  bool stop_in_capture = false;
  auto note = [this, &stop_in_capture](std::string s, bool capture) {
    return [this, s, capture, &stop_in_capture](const auto&, Window& w, App&) {
      log_.push_back(s);
      if (capture && stop_in_capture) w.stop_propagation();
    };
  };
  open([&](Window&, Context<Probe>&) {
    return div()
        .size_full()
        .capture_mouse_move(note("root move capture", true))
        .on_mouse_move(note("root move bubble", false))
        .capture_key_up(note("root up capture", true))
        .on_key_up(note("root up bubble", false))
        .child(div()
                   .id("inner")
                   .size(100)
                   .track_focus(focus)
                   .on_mouse_move(note("inner move", false))
                   .on_key_up(note("inner up", false)));
  });
  window_->focus(focus);
  window_->draw_frame();
  Point inner = window_->element_bounds("inner")->center();

  struct Case {
    bool stop;
    std::vector<std::string> moves, ups;
  };
  const Case cases[] = {
      {false,
       {"root move capture", "inner move", "root move bubble"},
       {"root up capture", "inner up", "root up bubble"}},
      {true, {"root move capture"}, {"root up capture"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop ? "stopped in capture" : "let through");
    stop_in_capture = c.stop;
    log_.clear();
    window_->simulate_mouse_move(inner);
    EXPECT_EQ(log_, c.moves);
    log_.clear();
    window_->handle_key_up({*Keystroke::parse("a")});
    EXPECT_EQ(log_, c.ups);
  }
}

// Keys released while another window has the focus never arrive: losing the focus lets go of
// the modifiers, and the elements listening for modifier changes hear it.
TEST_F(WindowInputTest, LosingTheFocusReleasesTheModifiers) {
  std::vector<Modifiers> heard;
  open([&](Window&, Context<Probe>&) {
    return div().size_full().on_modifiers_changed(
        [&](const ModifiersChangedEvent& e, Window&, App&) { heard.push_back(e.modifiers); });
  });
  window_->handle_activation(true);
  Modifiers ctrl;
  ctrl.control = true;
  window_->simulate_modifiers(ctrl);
  ASSERT_TRUE(window_->modifiers().control);
  window_->handle_activation(false);
  EXPECT_FALSE(window_->modifiers().any());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back(), Modifiers{});
  window_->handle_activation(true);
  EXPECT_EQ(heard.size(), 2u) << "coming back changes nothing until a key says so";
}

// A sheet over a window: it takes the focus as it appears, Tab and Shift+Tab walk its stops in
// tree order (wrapping, and from outside it to the first or the last), the focused stop shows
// its ring only while the keyboard moved the focus there, and Space or Return clicks it.
class TabOrderTest : public WindowInputTest {
 protected:
  static constexpr float kHeight = 20;
  static constexpr float kRingHeight = 24;

  void open_sheet() {
    open([this](Window&, Context<Probe>&) {
      Element root = div().size_full().track_focus(root_focus_);
      if (!shown_) return root;
      Element sheet = div().id("sheet").track_focus(sheet_).autofocus();
      for (const char* id : {"a", "b", "c"}) {
        sheet.child(div()
                        .id(id)
                        .w(40)
                        .h(kHeight)
                        .tab_stop(FocusHandle::named(id))
                        .focus_ring([](StyleRefinement& s) { s.h(kRingHeight); })
                        .on_click([this, id](const ClickEvent&, Window&, App&) {
                          log_.push_back(std::string("click ") + id);
                        }));
      }
      return root.child(std::move(sheet));
    });
  }
  void show(bool shown) {
    shown_ = shown;
    window_->refresh();
    window_->draw_frame();
  }
  // The stop whose ring shows, or "".
  std::string ringed() const {
    for (const char* id : {"a", "b", "c"}) {
      const auto b = window_->element_bounds(id);
      if (b && b->size.height == kRingHeight) return id;
    }
    return "";
  }
  std::string type(const char* keystroke) {
    window_->simulate_keystroke(keystroke);
    window_->draw_frame();
    return ringed();
  }

  FocusHandle root_focus_ = FocusHandle::create();
  FocusHandle sheet_ = FocusHandle::create();
  bool shown_ = false;
};

TEST_F(TabOrderTest, TheSheetTakesTheFocusAndTabWalksItsStops) {
  open_sheet();
  window_->focus(root_focus_);
  window_->draw_frame();
  EXPECT_EQ(window_->focused(), root_focus_.id());

  show(true);
  EXPECT_EQ(window_->focused(), sheet_.id());
  EXPECT_EQ(ringed(), "");
  EXPECT_EQ(type("tab"), "a");
  EXPECT_EQ(type("tab"), "b");
  EXPECT_EQ(type("tab"), "c");
  EXPECT_EQ(type("tab"), "a");
  EXPECT_EQ(type("shift-tab"), "c");
  EXPECT_TRUE(window_->simulate_keystroke("space"));
  EXPECT_TRUE(window_->simulate_keystroke("enter"));
  EXPECT_FALSE(window_->simulate_keystroke("ctrl-enter"));
  // Typed before the next frame, a key after Tab presses the stop Tab moved to.
  EXPECT_TRUE(window_->simulate_keystroke("tab"));
  EXPECT_TRUE(window_->simulate_keystroke("space"));
  window_->draw_frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"click c", "click c", "click a"}));
  EXPECT_EQ(type("shift-tab"), "c");
  EXPECT_TRUE(window_->focus_visible());

  // A press hides the ring; a press on the stop keeps the focus there.
  window_->simulate_mouse_down(window_->element_bounds("c")->center());
  window_->draw_frame();
  EXPECT_EQ(ringed(), "");
  EXPECT_EQ(window_->focused(), FocusHandle::named("c").id());
  // Backwards from outside the stops: the last.
  window_->focus(sheet_);
  EXPECT_EQ(type("shift-tab"), "c");

  // Gone, the sheet hands the focus back to the root; the keys find no stop.
  show(false);
  EXPECT_FALSE(window_->focused());
  EXPECT_FALSE(window_->simulate_keystroke("tab"));
  EXPECT_FALSE(window_->focus_visible());
}

TEST_F(TabOrderTest, AFocusInsideTheSheetAsItAppearsStays) {
  open_sheet();
  shown_ = true;
  window_->focus(FocusHandle::named("b"));
  window_->refresh();
  window_->draw_frame();
  EXPECT_EQ(window_->focused(), FocusHandle::named("b").id());
  // Drawn again, the sheet does not take the focus back from an element outside it...
  window_->focus(root_focus_);
  window_->draw_frame();
  EXPECT_EQ(window_->focused(), root_focus_.id());
  // ...but from an element that is gone it does, rather than the root.
  window_->focus(FocusHandle::named("gone"));
  window_->draw_frame();
  EXPECT_EQ(window_->focused(), sheet_.id());
}

}  // namespace
}  // namespace kit
