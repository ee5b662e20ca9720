// The small bold label over a group of rows: sidebar sections, the keyboard-shortcuts sheet's
// sections, the info panel's headings. 11 px, weight 700, in the caller's colour.
#pragma once

#include <string>

#include "kit/color.h"
#include "kit/element.h"

namespace widgets {

inline constexpr float kSectionLabelSize = 11;
inline constexpr int kSectionLabelWeight = 700;

kit::Element section_label(std::string text, kit::Hsla colour);

}  // namespace widgets
