// The drop ring: a panel of collection slots around the pointer, in the ring panel's own
// coordinates (logical px, multiplied by the layout's scale). It only keeps its state for now;
// nothing of it shows on screen yet.
#pragma once

#include <cstddef>
#include <optional>

#include "kit/app.h"
#include "kit/geometry.h"

namespace model {
class LibraryModel;
}

namespace ring {

// How the ring lays out its slots.
struct RingLayout {
  bool radial = true;
  float radius = 120;
  size_t slots = 0;
  bool side = false;  // the list stands on the right of the pointer
  float scale = 1;
};

// The ring's view: its layout and the slot under the pointer.
struct RingView {
  RingLayout layout;
  std::optional<size_t> hovered;

  size_t slot_count() const { return layout.slots; }
  // Makes the slot under `point` (panel coordinates) the hovered one.
  void aim(kit::Point point, kit::Context<RingView>& cx);
};

// The centre of slot `i` in the ring panel's coordinates, multiplied by the layout's scale.
kit::Point slot_center(const RingLayout& layout, size_t i);

struct RingController {
  kit::Entity<RingView> view;
  std::optional<kit::Point> shown_at;

  // The ring's controller; nothing when its panel cannot be made.
  static std::optional<kit::Entity<RingController>> start(
      const kit::Entity<model::LibraryModel>& model, kit::App& app);
  // Opens the ring at a point in screen coordinates.
  void show(kit::Point at, kit::Context<RingController>& cx);
};

}  // namespace ring
