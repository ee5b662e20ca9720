// The start of the preview's open and close transitions: where the flying picture sets out from
// (the item's tile, else the stage zoomed in) and what a transition still running hands over.
#pragma once

#include <optional>
#include <string>

#include "kit/clock.h"
#include "ui/media/preview_flight.h"
#include "ui/media/preview_fx.h"
#include "ui/media/preview_state.h"

namespace media {

// The open or close transition of item `id` starting at `now`, from what `frame` reads of the
// window; none when the item is gone. A transition still running in `preview` ends here,
// handing over where its picture is.
std::optional<preview_fx::PreviewFx> begin_preview_morph(PreviewState& preview,
                                                         const preview_flight::FlightFrame& frame,
                                                         bool closing, const std::string& id,
                                                         kit::Instant now);

}  // namespace media
