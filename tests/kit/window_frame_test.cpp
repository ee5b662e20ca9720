// The frames of a window: when animation frames are due.
#include "kit/app.h"
#include "probe.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

class WindowFrameTest : public ::testing::Test {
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
};

// A frame that takes long to draw does not push the next one back: the next animation frame is
// due one refresh interval (60 a second offscreen) after the last one started.
TEST_F(WindowFrameTest, TheNextAnimationFrameIsDueFromTheStartOfTheLast) {
  bool animate = false;
  open([&](Window& w, Context<Probe>&) {
    if (animate) {
      w.request_animation_frame();
      // The frame takes 5 ms to draw (the clock moves, nothing else runs).
      dynamic_cast<VirtualClock&>(app_.executor().clock()).advance(milliseconds(5));
    }
    return div().size_full();
  });
  app_.run_until_idle();  // the window settles (shown, sized)
  animate = true;
  window_->draw_frame();
  uint64_t drawn = window_->frames_drawn();
  // Due: asked for, or already drawn by the event loop.
  auto due = [&] { return window_->needs_frame() || window_->frames_drawn() > drawn; };
  ASSERT_FALSE(due());
  app_.advance_clock(milliseconds(10));  // 15 ms after the start
  EXPECT_FALSE(due());
  app_.advance_clock(milliseconds(2));  // 17 ms after the start
  EXPECT_TRUE(due());
}

}  // namespace
}  // namespace kit
