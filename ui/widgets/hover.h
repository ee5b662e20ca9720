// The hover, pressed and group-hover looks that rows and buttons take under the pointer. Each
// function installs one look on an element and hands the element back; installing a look
// replaces the element's previous hover (or pressed) look, never merges with it. Colours are read
// from the theme given at build time. "Ink at alpha a" is the palette's ink (white in the dark
// theme, black in the light one) with alpha a: the same wash lightens a dark surface and darkens
// a light one.
#pragma once

#include <string>

#include "kit/color.h"
#include "kit/element.h"
#include "ui/core/theme.h"

namespace widgets {

// Opacity of `hover_dim` and `press_dim`, and the ink of `press_sink_ink`.
inline constexpr float kHoverDimOpacity = 0.9f;
inline constexpr float kPressDimOpacity = 0.88f;
inline constexpr float kPressSinkInkAlpha = 0.26f;
// How far pressed content sinks, as top padding.
inline constexpr float kPressSink = 1;

// --- Hover looks ---
// Background ink at `alpha`.
kit::Element hover_wash(kit::Element e, const theme::Theme& theme, float alpha);
// The theme's colour of role `colour` as background (palette::kFaintInkWash, for instance).
kit::Element hover_fill(kit::Element e, const theme::Theme& theme, palette::Role colour);
// Background white at `alpha` (controls over pictures).
kit::Element hover_white(kit::Element e, float alpha);
// Background in the caller's colour.
kit::Element hover_fill_with(kit::Element e, kit::Hsla colour);
// Text in the caller's colour.
kit::Element hover_text_with(kit::Element e, kit::Hsla colour);
// Background and border of the danger fill (destructive toolbar button).
kit::Element hover_danger_fill(kit::Element e, const theme::Theme& theme);
// Opacity 0.9 (buttons filled with the accent).
kit::Element hover_dim(kit::Element e);

// --- Pressed looks ---
// Background in the caller's colour.
kit::Element press_fill_with(kit::Element e, kit::Hsla colour);
// Background in the caller's colour, the content sunk by 1 px of top padding.
kit::Element press_sink_with(kit::Element e, kit::Hsla colour);
// Background and border in the caller's colour, sunk by 1 px.
kit::Element press_sink_outline_with(kit::Element e, kit::Hsla colour);
// Opacity 0.88.
kit::Element press_dim(kit::Element e);
// Background ink at 0.26, sunk by 1 px.
kit::Element press_sink_ink(kit::Element e, const theme::Theme& theme);

// --- Group hover ---
// Opacity 1 while the pointer is over the group `group`: a member made transparent shows then.
kit::Element group_show(kit::Element e, std::string group);

}  // namespace widgets
