// The preview's chrome and its card stage: the corner buttons and the bottom dock (previous and
// next, the counter, the item toolbar and, while the user swipes, a scrubber of small
// thumbnails), and the card that stands in for a picture for notes and for items without a
// thumbnail. They read the preview's state and the preview overlay's frame record, and hand what
// the user does to its `Send`. Sizes are logical pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/media/preview_state.h"
#include "ui/model/library_model.h"
#include "ui/overlays/preview_overlay_frame.h"

namespace overlays {

// The corner buttons and the dock over the preview; `strip` while the strip moves. The dock
// measures itself into `preview.dock_size` while the strip rests.
std::pair<kit::Element, kit::Element> preview_chrome(const media::PreviewState& preview,
                                                     const PreviewOverlayFrame& view,
                                                     const records::ItemPtr& item, size_t index,
                                                     size_t count,
                                                     const std::optional<media::StripInfo>& strip,
                                                     const theme::Theme& theme, float opacity);
// Counts the scrubber's pictures, drawn by preview_chrome while the strip moves, among the
// frame's (`PreviewState::pictures_now`).
void record_scrub_pictures(media::PreviewState& preview, const model::LibraryModel& model,
                           const std::optional<media::StripInfo>& strip);
// The card that stands for a note, or an item without a thumbnail, `scale` times its size; a
// link's site mark comes from `library`.
kit::Element preview_card_stage(const records::Library& library, const records::Item& item,
                                const theme::Theme& theme, float width, float scale);

}  // namespace overlays
