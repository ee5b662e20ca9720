// The small drawn pieces of the info panel: section headings, detail rows, the 34 px row box,
// colour swatches, tag chips, tag suggestions and the probe that measures the picture text's
// laid-out height. Each returns an element built for this frame; clicks run the handlers the
// caller gives. Sizes are logical pixels; colours come from the theme given at build time.
#pragma once

#include <string>
#include <string_view>

#include "kit/element.h"
#include "kit/scroll.h"
#include "library/records.h"
#include "library/thumbs.h"
#include "ui/core/theme.h"

namespace info {

// The picture-text box may grow to this height before it is cut with a fade.
inline constexpr float kTextBoxMaxHeight = 240;
// The picture-text box's padding above and below.
inline constexpr float kTextBoxPadY = 10;

// A section's heading row: the label at 11 px, weight 700, in the dim text colour, with 18 px
// above and 8 px below.
kit::Element section_heading(std::string text, const theme::Theme& theme);
// One detail: the label in a 90 px cell, then the value on one line cut with "…".
kit::Element detail_row(std::string_view label, std::string value, const theme::Theme& theme);
// The row box of the collection, source and similar rows: 34 px high, a faint ink wash,
// children in a row with an 8 px gap.
kit::Element row_box(std::string id, const theme::Theme& theme);

// The swatch "info-colour-{index}": a 26 px circle of the colour with a faint ring.
kit::Element colour_swatch(size_t index, thumbs::Rgb colour, const theme::Theme& theme,
                           kit::Handler<kit::ClickEvent> on_click);
// The chip "tag-{id}" with the tag's name and its remove button "untag-{id}".
kit::Element tag_chip(const records::Tag& tag, const theme::Theme& theme,
                      kit::Handler<kit::ClickEvent> on_remove);
// The suggestion chip "suggest-{name}".
kit::Element suggestion_row(const std::string& name, const theme::Theme& theme,
                            kit::Handler<kit::ClickEvent> on_click);

// An invisible element to lay over a text block (absolute, inset 0): after layout it stores the
// block's height in `height`, and asks the window for one more frame when the block's fit
// (height + 2 × padding ≤ 240) differs from `fits`, the fit this frame was built with.
kit::Element text_height_probe(kit::Cell<float> height, float padding, bool fits);

}  // namespace info
