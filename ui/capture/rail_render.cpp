// The drop rail's frame: the track, the indicator, the slot bubbles and the caption, with the
// opening fade-in and the fade-out after a drop.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "kit/window.h"
#include "ui/capture/rail_view.h"
#include "ui/core/count_text.h"
#include "ui/core/palette.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/themed_inputs.h"

namespace rail {

namespace {

using Seconds = std::chrono::duration<float>;

// The opening fade-in; after a drop the rail rests, then fades out.
constexpr float kOpenSeconds = 0.18f;
constexpr float kDropRestSeconds = 0.16f;
// Together with the rest, the rail is gone 0.32 s after the drop.
constexpr float kDropFadeSeconds = 0.16f;

// Slot bubbles: a 48 px box holding a 21 px icon or a 30 px thumbnail with 9 px corners; a
// bubble brightens while the indicator lies within 0.65 slots of it.
constexpr float kBubble = 48;
constexpr float kIcon = 21;
constexpr float kThumb = 30;
constexpr float kThumbRadius = 9;
constexpr float kBrightenReach = 0.65f;

// The caption: 152 px wide, at least 50 high, under the rail or beside the list.
constexpr float kCaptionWidth = 152;
constexpr float kCaptionHeight = 50;
constexpr float kCaptionPadY = 7;
constexpr float kCaptionPadX = 12;
constexpr float kCaptionRadius = 14;
constexpr float kCaptionGap = 12;    // between the rail's band and the caption
constexpr float kCaptionListX = 72;  // beside a list right of the pointer
constexpr float kTitleSize = 12;
constexpr float kSubtitleSize = 10;
constexpr float kTitleWeight = 600;

// Collections share the closing return with any value outside the enum, so there is a name in
// every case.
const char* icon_of(Slot::Kind kind) {
  switch (kind) {
    case Slot::Kind::Inbox:
      return "inbox";
    case Slot::Kind::Downloads:
      return "download";
    case Slot::Kind::Collection:
      break;
  }
  return "folder";
}

std::string subtitle_of(const Slot& slot) {
  switch (slot.kind) {
    case Slot::Kind::Inbox:
      return "Sort later";
    case Slot::Kind::Downloads:
      return "Save as a file";
    case Slot::Kind::Collection:
      break;
  }
  return core::count_items(slot.count);
}

// What one frame paints with.
struct Frame {
  float presence = 0;
  float position = 0;  // the indicator's, clamped to the rows in a list
};

float seconds_since(kit::Instant then, kit::Instant now) {
  // An instant later than `now` counts as zero seconds, so the fades never see a negative time.
  return std::max(std::chrono::duration_cast<Seconds>(now - then).count(), 0.f);
}

// Steps the indicator and gives the presence; asks for the next frame while something moves.
float advance(RailView& view, kit::Instant now, bool still, kit::Window& window) {
  const float p = view.presence(now, still);
  if (const auto* open = std::get_if<Open>(&view.phase)) {
    // The step is stored before the test below, whose short-circuiting could otherwise skip it and
    // leave the indicator standing.
    const bool moving = step_indicator(view.indicator, now, still);
    // Frames stop once the indicator has settled and the fade-in is over. With `still` set both
    // land at once, so no further frame is needed.
    if (!still && (moving || seconds_since(open->at, now) < kOpenSeconds)) {
      window.request_animation_frame();
    }
    return p;
  }
  // Reached after a drop, since render returns before this call when the rail is closed.
  step_indicator(view.indicator, now, still);
  // The fade-out follows the clock alone, so the next frame is requested whether or not the
  // indicator moves.
  if (!still) window.request_animation_frame();
  return p;
}

kit::Element bubble(const RailView& view, size_t i, const Frame& frame,
                    const theme::Theme& colours) {
  const RailLayout& layout = view.layout;
  const float s = layout.scale;
  const Slot& slot = view.slots[i];
  float t = std::abs(static_cast<float>(i) - frame.position);
  if (layout.radial) {
    const float n = static_cast<float>(std::max<size_t>(layout.slots, 1));
    // The position may lie outside 0 to n, as retarget shifts it by whole turns, so turns are
    // removed and the shorter way round is taken. With 8 slots, slot 0 and position 7.6 are 0.4
    // apart, and position 8.3 is 0.3 away.
    t = std::fmod(t, n);
    t = std::min(t, n - t);
  }
  // At distance 0.4 and full opacity this gives 1 - 0.4 / 0.65, about 0.38; from 0.65 slots on it
  // is 0. Multiplying by the opacity lets the bubble dim as the indicator fades out.
  const float w =
      std::clamp(view.indicator.opacity * std::clamp(1 - t / kBrightenReach, 0.f, 1.f), 0.f, 1.f);
  const kit::Hsla colour = theme::lerp(colours.color(palette::kGreyText), kit::white(), w);
  kit::Element content;
  if (slot.kind == Slot::Kind::Collection && !slot.thumbnails.empty()) {
    content = kit::img(slot.thumbnails.front().string())
                  .size(kThumb * s)
                  .rounded(kThumbRadius * s)
                  .border(1)
                  .border_color(colours.color(palette::kFaintInk));
  } else {
    // Only icons take the brightened colour; a thumbnail keeps its own.
    content = icons::icon(icon_of(slot.kind), kIcon * s).text_color(colour);
  }
  const kit::Point c = slot_center(layout, i);
  return kit::div()
      .id("ring-slot-" + std::to_string(i))
      .absolute()
      .left(c.x - kBubble * s / 2)
      .top(c.y - kBubble * s / 2)
      .size(kBubble * s)
      .flex()
      .items_center()
      .justify_center()
      .opacity(frame.presence)
      .child(std::move(content));
}

kit::Element caption(const RailView& view, const Frame& frame, const theme::Theme& colours) {
  const RailLayout& layout = view.layout;
  const float s = layout.scale;
  // Not const, so that both strings can be moved into the elements below.
  CaptionText text = caption_text(view);
  float left = 0;
  float top = 0;
  if (layout.radial) {
    // The panel width comes in scaled px; dividing by s brings it to the units of kCaptionWidth
    // before the result is scaled again.
    const float width = panel_size(layout).width / s;
    left = s * (width - kCaptionWidth) / 2;
    // Twice the radius plus its padding is the full height of the circle's band, so the caption
    // starts one gap below it.
    top = s * (2 * (layout.radius + kRailPad) + kCaptionGap);
  } else {
    const float height = s * list_height(layout);
    left = layout.side ? 0 : kCaptionListX * s;
    // Uses the same row-centre formula as indicator_path, so the caption glides with the indicator
    // instead of jumping to the hovered row. Without a hover it sits at the middle of the list.
    top = view.hover ? s * ((frame.position + 0.5f) * kRowHeight + kListTop) - s * kCaptionHeight / 2
                     : height / 2 - s * kCaptionHeight / 2;
    // A list shorter than the caption would make the upper bound negative, and std::clamp requires
    // it not to be below the lower one; the inner max keeps it at 0.
    top = std::clamp(top, 0.f, std::max(height - kCaptionHeight * s, 0.f));
  }
  return kit::div()
      .id("ring-caption")
      .absolute()
      .left(left)
      .top(top)
      .w(kCaptionWidth * s)
      .min_h(kCaptionHeight * s)
      .pt(kCaptionPadY * s)
      .pb(kCaptionPadY * s)
      .pl(kCaptionPadX * s)
      .pr(kCaptionPadX * s)
      .rounded(kCaptionRadius * s)
      .bg(colours.color(palette::kFloatingSurface))
      .border(1)
      .border_color(colours.color(palette::kFloatingHairline))
      .opacity(frame.presence)
      .flex_col()
      .items_center()
      .justify_center()
      .child(kit::div()
                 .id("ring-caption-title")
                 .text_size(kTitleSize * s)
                 .font_weight(kTitleWeight)
                 .text_color(colours.color(palette::kStrongText))
                 .truncate()
                 .child(std::move(text.title)))
      .child(kit::div()
                 .id("ring-caption-subtitle")
                 .text_size(kSubtitleSize * s)
                 .text_color(colours.color(palette::kGreyText))
                 .truncate()
                 .child(std::move(text.subtitle)));
}

}  // namespace

float RailView::presence(kit::Instant now, bool animations_off) const {
  if (std::holds_alternative<Closed>(phase)) return 0;
  if (const auto* open = std::get_if<Open>(&phase)) {
    if (animations_off) return 1;
    // A cubic ease-out: the rail appears fast and settles slowly. Halfway, at 0.09 s, rest is 0.5
    // and the presence already 1 - 0.125 = 0.875.
    const float rest = 1 - std::min(seconds_since(open->at, now) / kOpenSeconds, 1.f);
    return 1 - rest * rest * rest;
  }
  const auto& dropped = std::get<Dropped>(phase);
  // Stays 0 during the rest, then climbs: 0.24 s after the drop it is 0.08 / 0.16 = 0.5.
  const float f = std::clamp(
      (seconds_since(dropped.at, now) - kDropRestSeconds) / kDropFadeSeconds, 0.f, 1.f);
  return 1 - f;
}

CaptionText caption_text(const RailView& view) {
  // Tested before the hover because drop_payload leaves the hover set; the other order would never
  // show "Saved".
  if (const auto* dropped = std::get_if<Dropped>(&view.phase)) {
    // An index past the slots falls back to a default Slot, whose kind is Inbox. Its name is a
    // view of a constant, so it outlives the temporary.
    const bool known = dropped->slot < view.slots.size();
    return {std::string(known ? view.slots[dropped->slot].name() : Slot{}.name()), "Saved"};
  }
  if (view.hover && *view.hover < view.slots.size()) {
    const Slot& slot = view.slots[*view.hover];
    return {std::string(slot.name()), subtitle_of(slot)};
  }
  return {"Drop to save", "Choose a destination"};
}

kit::Element RailView::render(kit::Window& window, kit::Context<RailView>& cx) {
  auto root = kit::div().id("ring").size_full().relative();
  if (std::holds_alternative<Closed>(phase)) return root;
  kit::App& app = cx.app();
  const theme::Theme& colours = widgets::current_theme(app);
  Frame frame;
  // Must come before the position is read, since it moves the indicator for this frame.
  frame.presence = advance(*this, app.now(), app.reduce_motion(), window);
  frame.position = indicator.position;
  if (!layout.radial) {
    // The spring can carry the indicator past either end, and a list has no way round. Taking at
    // least one slot keeps the subtraction from wrapping below zero.
    frame.position = std::clamp(frame.position, 0.f,
                                static_cast<float>(std::max<size_t>(layout.slots, 1) - 1));
  }

  if (opaque) {
    root.child(kit::div()
                   .absolute()
                   .inset(0)
                   .rounded(kBackdropRadius)
                   .bg(colours.color(palette::kFloatingSurface))
                   .border(1)
                   .border_color(colours.color(palette::kFloatingHairline)));
  }
  // The closure holds its own copies of layout, presence and theme, but reaches the cache through
  // a handle, so what one paint builds serves the next.
  root.child(kit::canvas([cache = track, layout = layout, p = frame.presence, colours](
                             const kit::Bounds& b, kit::Window& window, kit::Painter& painter) {
               paint_track(window.app(), painter, *cache, layout, b.origin, p, colours);
             })
                 .absolute()
                 .inset(0));
  // The product makes the indicator fade with the whole rail as well as by itself.
  const float q = frame.presence * indicator.opacity;
  if (q > 0) {
    root.child(kit::canvas([layout = layout, position = frame.position,
                            velocity = indicator.velocity, q, colours](
                               const kit::Bounds& b, kit::Window&, kit::Painter& painter) {
                 paint_indicator(painter, layout, b.origin, position, velocity, q, colours);
               })
                   .absolute()
                   .inset(0));
  }
  // The slots and the layout's count are separate values, so both bound the loop.
  for (size_t i = 0; i < slots.size() && i < layout.slots; ++i) {
    root.child(bubble(*this, i, frame, colours));
  }
  root.child(caption(*this, frame, colours));
  // In demo mode plain mouse moves steer the hover; after a drop the listener is left out.
  if (demo && !std::holds_alternative<Dropped>(phase)) {
    root.on_mouse_move(
        cx.listener([](RailView& self, const kit::MouseMoveEvent& e, kit::Window&,
                       kit::Context<RailView>& cx) { self.aim(e.position.x, e.position.y, cx); }));
  }
  return root;
}

}  // namespace rail
