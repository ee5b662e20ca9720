// A view whose element tree comes from the test, for tests that drive a window.
#pragma once

#include <functional>
#include <utility>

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

}  // namespace kit
