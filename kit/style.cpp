/*
 * Lays the text properties set on one element over a complete text style and tells whether any is
 * set; both functions go through the same ten optionals, so a new property needs a line in each.
 */
#include "kit/style.h"

namespace kit {

void TextStyleRefinement::apply_to(TextStyle& t) const {
  if (color) t.color = *color;
  if (font_size) t.font_size = *font_size;
  if (font_weight) t.font_weight = *font_weight;
  if (font_family) t.font_family = *font_family;
  if (italic) t.italic = *italic;
  if (line_height) t.line_height = *line_height;
  if (white_space) t.white_space = *white_space;
  if (text_overflow) t.text_overflow = *text_overflow;
  if (line_clamp) t.line_clamp = *line_clamp;
  if (text_align) t.text_align = *text_align;
}

bool TextStyleRefinement::empty() const {
  return !color && !font_size && !font_weight && !font_family && !italic && !line_height &&
         !white_space && !text_overflow && !line_clamp && !text_align;
}

}  // namespace kit
