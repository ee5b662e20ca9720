/*
 * Draws a switch in its resting state and, when asked, lays the flip animation over it. Knob and
 * track are separate elements that take their values from the same `toggle_knob_animation`, so
 * they move in step.
 */
#include "ui/overlays/settings/switch_row.h"

#include <utility>

#include "kit/animation.h"
#include "kit/clock.h"
#include "ui/overlays/settings/switch_animation.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/widgets.h"

namespace overlays {

kit::Element switch_row(std::string id, bool on, bool animate, uint64_t flips,
                        const theme::Theme& theme, kit::Handler<kit::ClickEvent> on_click) {
  const KnobFrame rest = toggle_knob_animation(on, 1, theme);
  kit::Element knob = widgets::toggle_thumb(rest.x).id(id + "-knob");
  kit::Element track = kit::div()
                           .id(id)
                           .relative()
                           .flex_none()
                           .w(kSwitchWidth)
                           .h(kSwitchHeight)
                           .rounded_full()
                           .cursor_pointer()
                           .bg(rest.track)
                           .on_click(std::move(on_click));
  if (animate) {
    // Shared by knob and track, and new for each flip count: the third flip of "pref-ring" gives
    // "pref-ring-anim-3".
    const std::string anim = id + "-anim-" + std::to_string(flips);
    const kit::Animation flip{kit::milliseconds(kSwitchFlipMs), kit::linear, kit::Playback::Once};
    // The theme is captured by value because the closure is stored in the element and can run
    // after this function has returned.
    knob.with_animation(anim, flip, [on, theme](kit::Element& e, float t) {
      e.left(toggle_knob_animation(on, t, theme).x);
    });
    track.with_animation(anim, flip, [on, theme](kit::Element& e, float t) {
      e.bg(toggle_knob_animation(on, t, theme).track);
    });
  }
  // The knob is added to what `focusable` returns, after the track has been moved into it; `track`
  // must not be used past this point.
  return widgets::focusable(std::move(track), id, theme).child(std::move(knob));
}

}  // namespace overlays
