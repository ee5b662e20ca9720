// The switch of a settings row: a 40 × 24 rounded track with its knob, which slides over 120 ms
// when the switch was the one flipped last and animations are on. Built afresh every frame on
// the main thread; the click handler is the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "kit/element.h"
#include "ui/core/theme.h"

namespace overlays {

// The switch `id` ("pref-ring"): the track in the accent fill when `on`, the switch track colour
// when off, the knob "{id}-knob" at kKnobOnX or kKnobOffX. With `animate` it plays the flip under
// the animation id
// "{id}-anim-{flips}", so every flip starts it afresh. A click runs `on_click`.
kit::Element switch_row(std::string id, bool on, bool animate, uint64_t flips,
                        const theme::Theme& theme, kit::Handler<kit::ClickEvent> on_click);

}  // namespace overlays
