/*
 * Builds the label as one box, moving the caller's string into its child.
 */
#include "ui/widgets/section_label.h"

namespace widgets {

kit::Element section_label(std::string text, kit::Hsla colour) {
  return kit::div()
      .text_size(kSectionLabelSize)
      .font_weight(kSectionLabelWeight)
      .text_color(colour)
      .child(std::move(text));
}

}  // namespace widgets
