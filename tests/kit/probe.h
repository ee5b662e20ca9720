// A view whose element tree comes from the test, and the fixture of tests that drive one
// window drawing it on virtual time.
#pragma once

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "kit/kit.h"

namespace kit {

struct Probe {
  using Build = std::function<Element(Window&, Context<Probe>&)>;

  Build build;
  int renders = 0;

  Probe(Build b) : build(std::move(b)) {}
  Probe(std::function<Element(Window&)> b)
      : build([b = std::move(b)](Window& w, Context<Probe>&) { return b(w); }) {}

  Element render(Window& w, Context<Probe>& cx) {
    ++renders;
    return build(w, cx);
  }
};

// Opens a window whose root view is a Probe; the test owns the app, the window stays open
// until the app goes.
class ProbeWindowTest : public ::testing::Test {
 protected:
  Window& open_probe(Probe::Build build, Size size = {400, 300}) {
    return open_window_over(Probe(std::move(build)), size);
  }
  Window& open_probe(std::function<Element(Window&)> build, Size size = {400, 300}) {
    return open_window_over(Probe(std::move(build)), size);
  }

  App app_{AppOptions::for_testing()};
  Window* window_ = nullptr;

 private:
  Window& open_window_over(Probe probe, Size size) {
    WindowOptions options;
    options.size = size;
    window_ = &app_.open_window(options, [&](Window&, App& app) {
      return app.new_entity<Probe>([&](Context<Probe>&) { return std::move(probe); });
    });
    return *window_;
  }
};

}  // namespace kit
