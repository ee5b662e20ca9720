// The drop rail's root view: its targets (slots), the geometry of the current showing, the
// slot the dragged content hovers, the gliding indicator and the phase (closed, open, dropped).
// Aim points are in panel coordinates (logical px from the panel's top-left corner). The view
// holds the library model entity; a drop on a slot files the content through it or saves it
// into the Downloads folder. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/clock.h"
#include "ui/capture/rail_geometry.h"
#include "ui/capture/rail_indicator.h"
#include "ui/capture/rail_paint.h"
#include "ui/capture/rail_slots.h"
#include "ui/desktop/drop_payload.h"

namespace model {
class LibraryModel;
}

namespace rail {

struct Closed {
  bool operator==(const Closed&) const = default;
};
struct Open {
  kit::Instant at;
  bool operator==(const Open&) const = default;
};
struct Dropped {
  size_t slot = 0;
  kit::Instant at;
  bool operator==(const Dropped&) const = default;
};
using Phase = std::variant<Closed, Open, Dropped>;

// True when the demo words (`VELLORAN_DEMO`) start with "ring": the rail then aims at the
// pointer's moves without a drag.
bool demo_flag(std::optional<std::string_view> demo_value);

// The corner radius of the panel's opaque backdrop (and of its window mask).
inline constexpr float kBackdropRadius = 18;

class RailView {
 public:
  std::optional<size_t> hover;
  Phase phase = Closed{};
  std::vector<Slot> slots;
  Indicator indicator;
  RailLayout layout;
  // The track's paths and its picture, kept between paints (see `TrackCache`).
  std::shared_ptr<TrackCache> track = std::make_shared<TrackCache>();
  bool demo = false;
  // Without a compositing manager the panel shows no desktop through it: the rail then sits on
  // an opaque rounded backdrop.
  bool opaque = false;

  static RailView create(kit::Entity<model::LibraryModel> model);

  // Reads the slots again and opens: no hover, indicator at rest, phase Open now.
  void open(kit::Context<RailView>& cx);
  // Sets the hover from a point (while open only).
  void aim(float x, float y, kit::Context<RailView>& cx);
  // Files the payload on the hovered slot; nothing without one.
  void drop_payload(desktop::drop::DropPayload payload, kit::Context<RailView>& cx);

  kit::Element render(kit::Window& window, kit::Context<RailView>& cx);

  // How far the rail is shown at `now` (0 to 1): fading in over 180 ms after opening, resting
  // 160 ms after a drop, then fading out over 160 ms; 1 at once with animations off.
  float presence(kit::Instant now, bool animations_off) const;

  size_t slot_count() const { return slots.size(); }
  const kit::Entity<model::LibraryModel>& model() const { return model_; }

 private:
  void set_hover(size_t i);

  kit::Entity<model::LibraryModel> model_;
};

// The caption's two lines: the hovered slot's name and what a drop there does, the slot that
// took a drop, or an invitation while nothing is hovered.
struct CaptionText {
  std::string title;
  std::string subtitle;
  bool operator==(const CaptionText&) const = default;
};
CaptionText caption_text(const RailView& view);

// Closes the view after the controller hid its panel: phase Closed, no hover.
void close_view(RailView& view, kit::Context<RailView>& cx);

}  // namespace rail
