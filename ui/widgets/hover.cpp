/*
 * Installs each look as a callback that edits a StyleRefinement in the element's hover, active or
 * group hover state, then returns the element for further chaining. The plain background hovers
 * end in hover_fill_with, and press_sink_ink ends in press_sink_with. Theme colours are resolved
 * before the callback is made and captured by value, so a look stays valid after the theme
 * reference is gone.
 */
#include "ui/widgets/hover.h"

#include "ui/core/palette.h"

namespace widgets {

using kit::Element;
using kit::Hsla;
using kit::StyleRefinement;

Element hover_wash(Element e, const theme::Theme& theme, float alpha) {
  return hover_fill_with(std::move(e), theme.color(palette::kInk).with_alpha(alpha));
}

Element hover_fill(Element e, const theme::Theme& theme, palette::Role colour) {
  return hover_fill_with(std::move(e), theme.color(colour));
}

Element hover_white(Element e, float alpha) {
  return hover_fill_with(std::move(e), kit::white().with_alpha(alpha));
}

Element hover_fill_with(Element e, Hsla colour) {
  e.hover([colour](StyleRefinement& s) { s.bg(colour); });
  return e;
}

Element hover_text_with(Element e, Hsla colour) {
  e.hover([colour](StyleRefinement& s) { s.text_color(colour); });
  return e;
}

// Fill and border change in one callback, because a second hover call would replace the first.
Element hover_danger_fill(Element e, const theme::Theme& theme) {
  const Hsla fill = theme.color(palette::kDangerFill);
  e.hover([fill](StyleRefinement& s) { s.bg(fill).border_color(fill); });
  return e;
}

Element hover_dim(Element e) {
  e.hover([](StyleRefinement& s) { s.opacity(kHoverDimOpacity); });
  return e;
}

Element press_fill_with(Element e, Hsla colour) {
  e.active([colour](StyleRefinement& s) { s.bg(colour); });
  return e;
}

Element press_sink_with(Element e, Hsla colour) {
  e.active([colour](StyleRefinement& s) { s.bg(colour).pt(kPressSink); });
  return e;
}

Element press_sink_outline_with(Element e, Hsla colour) {
  e.active([colour](StyleRefinement& s) { s.bg(colour).border_color(colour).pt(kPressSink); });
  return e;
}

Element press_dim(Element e) {
  e.active([](StyleRefinement& s) { s.opacity(kPressDimOpacity); });
  return e;
}

Element press_sink_ink(Element e, const theme::Theme& theme) {
  return press_sink_with(std::move(e), theme.color(palette::kInk).with_alpha(kPressSinkInkAlpha));
}

// Sets no resting opacity: the caller must make the element transparent itself, or this look
// changes nothing visible.
Element group_show(Element e, std::string group) {
  e.group_hover(std::move(group), [](StyleRefinement& s) { s.opacity(1); });
  return e;
}

}  // namespace widgets
