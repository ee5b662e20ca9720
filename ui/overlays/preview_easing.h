// The easing of the preview's own motions (the frame morph between items, the slide-in of cards
// and the morph's retargeting): the CSS curve cubic-bezier(0.5, 0, 0, 1), slow out of the start
// and a long gentle landing. Pure function; t and the result in 0..1.
#pragma once

namespace overlays {

float ease_in_out_long_landing(float t);

}  // namespace overlays
