#include "ui/capture/ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "library/store.h"
#include "ui/model/library_model.h"

namespace ring {

namespace {
constexpr float kSlotPad = 38;
constexpr float kMinRadialWidth = 152;
constexpr float kListRowHeight = 48;
// A list's slot centres: x with the list on the left of the pointer or on its right, and the
// space above the first row.
constexpr float kListSlotX = 30;
constexpr float kListSlotXSide = 194;
constexpr float kListTop = 6;
}  // namespace

kit::Point slot_center(const RingLayout& layout, size_t i) {
  const auto index = static_cast<float>(i);
  kit::Point p;
  if (layout.radial) {
    const float r = layout.radius;
    const float n = static_cast<float>(std::max<size_t>(layout.slots, 1));
    const float angle = index * 2 * std::numbers::pi_v<float> / n - std::numbers::pi_v<float> / 2;
    p.x = std::max(2 * (r + kSlotPad), kMinRadialWidth) / 2 + r * std::cos(angle);
    p.y = r + kSlotPad + r * std::sin(angle);
  } else {
    p.x = layout.side ? kListSlotXSide : kListSlotX;
    p.y = (index + 0.5f) * kListRowHeight + kListTop;
  }
  return p * layout.scale;
}

void RingView::aim(kit::Point point, kit::Context<RingView>& cx) {
  std::optional<size_t> nearest;
  float best = 0;
  for (size_t i = 0; i < layout.slots; ++i) {
    const kit::Point d = slot_center(layout, i) - point;
    const float dist = d.x * d.x + d.y * d.y;
    if (!nearest || dist < best) nearest = i, best = dist;
  }
  hovered = nearest;
  cx.notify();
}

std::optional<kit::Entity<RingController>> RingController::start(
    const kit::Entity<model::LibraryModel>& model, kit::App& app) {
  const size_t slots = model.read(app).library()->collections().size();
  auto view = app.new_entity<RingView>([&](kit::Context<RingView>&) {
    RingView v;
    v.layout.slots = std::max<size_t>(slots, 1);
    return v;
  });
  return app.new_entity<RingController>([&](kit::Context<RingController>&) {
    return RingController{view, std::nullopt};
  });
}

void RingController::show(kit::Point at, kit::Context<RingController>& cx) {
  shown_at = at;
  cx.notify();
}

}  // namespace ring
