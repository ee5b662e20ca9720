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

}  // namespace
}  // namespace kit
