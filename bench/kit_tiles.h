// Pieces shared by the kit benchmarks' picture tiles.
#pragma once

#include <string>

#include "kit/kit.h"

namespace bench {

// The caption strip along a tile's bottom edge: dark glass, one truncated line.
inline kit::Element tile_caption(const std::string& caption) {
  return kit::div()
      .absolute()
      .left(0)
      .right(0)
      .bottom(0)
      .p_x(10)
      .p_y(7)
      .rounded_b(10)
      .bg(kit::hsla(0, 0, 0, 0.55f))
      .text_size(11.5f)
      .truncate()
      .child(caption);
}

}  // namespace bench
