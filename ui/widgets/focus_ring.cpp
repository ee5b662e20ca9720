/*
 * Gives a control a named tab stop and an accent outline for focus; the colour is read now and
 * captured by value, so the callback keeps no reference to the theme.
 */
#include "ui/widgets/focus_ring.h"

#include "kit/focus.h"
#include "ui/core/palette.h"

namespace widgets {

kit::Element focusable(kit::Element control, std::string_view id, const theme::Theme& theme) {
  const kit::Hsla ring = theme.color(palette::kAccent);
  control.tab_stop(kit::FocusHandle::named(id)).focus_ring([ring](kit::StyleRefinement& s) {
    s.outline(ring, kFocusRingWidth, kFocusRingOffset);
  });
  return control;
}

}  // namespace widgets
