// A library window of a given size over seeded items whose thumbnails are made, for the tests of
// the preview.
#pragma once

#include <string>

#include "../shell/shell_test_support.h"

class PreviewTest : public ShellTest {
 protected:
  // Opens the model, makes every thumbnail, and opens a window of `size` with its first frame.
  kit::Window& open_with_thumbnails(kit::Size size) {
    open();
    runner_->release_all();
    app_.run_until_idle();
    return window_of(size);
  }
  template <class F>
  auto act(F&& f) {
    return entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) { return f(s, cx); });
  }
  void advance(double ms, kit::Window& window) {
    app_.advance_clock(kit::milliseconds(ms));
    window.draw_frame();
  }
  kit::Size bounds_size(kit::Window& window, const std::string& id) {
    const auto b = window.element_bounds(id);
    return b ? b->size : kit::Size{};
  }
};
