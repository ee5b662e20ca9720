// A smooth scroll of a scroll handle from one offset to another (cubic ease-out). Times are
// milliseconds, offsets logical pixels (kit's signs: scrolled down is negative).
#pragma once

#include "kit/clock.h"
#include "kit/geometry.h"

namespace scroll {

struct Glide {
  kit::Instant start;
  kit::Point from;
  kit::Point to;
};

}  // namespace scroll
