// The flexbox engine: lays an element tree out in a viewport (rows and columns, wrapping, grow,
// shrink and basis, gaps, padding and margins, min and max sizes, alignment, absolute insets,
// overflow and scrolling, text that wraps to the width it is given).
#pragma once

#include <memory>
#include <optional>

#include "kit/element.h"

namespace kit {

struct LayoutMemory;

// Measures the content of leaves (text, pictures, icons, custom elements).
class LayoutHost {
 public:
  LayoutHost();
  LayoutHost(const LayoutHost&) = delete;
  LayoutHost& operator=(const LayoutHost&) = delete;
  virtual ~LayoutHost();
  // The content size of a leaf, given sizes its box already has and the space available to its
  // content (infinite: as large as it likes; 0: as small as it can be).
  virtual Size measure_leaf(Node& leaf, std::optional<float> known_width,
                            std::optional<float> known_height, float available_width,
                            float available_height) = 0;

 private:
  friend void compute_layout(Node& root, Size viewport, LayoutHost& host);
  // What the engine keeps between the layouts of this host, so that a frame does not allocate it
  // anew: room for measurements and scratch space, emptied at the start of every layout.
  std::unique_ptr<LayoutMemory> memory_;
};

// Copies inherited text properties down the tree, starting from base at the root.
void cascade_text(Node& root, const TextStyle& base);

// Lays the tree out with the root filling the viewport. Every node gets its size, its position
// relative to its parent and its bounds in window coordinates (rounded to whole pixels and moved
// by the offsets of scrolling ancestors). Scroll handles learn their content and largest offset.
void compute_layout(Node& root, Size viewport, LayoutHost& host);

}  // namespace kit
