// The colour theme: its colours, one for each role of the palette, and whether it is the light
// one; dark by default.
#pragma once

#include <array>

#include "kit/color.h"
#include "ui/core/palette.h"

namespace theme {

// Hue in turns (0 to 1), saturation, lightness and alpha in 0 to 1: the colour kit draws with.
using Hsla = kit::Hsla;

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  bool operator==(const Rgba&) const = default;
};

// Each channel clamped to 0 to 1.
Rgba to_rgb(Hsla c);
Hsla to_hsla(Rgba c);

// The blend of two colours at t, through RGB (t is not clamped).
Hsla lerp(Hsla a, Hsla b, float t);

constexpr int kColorCount = palette::kRoleCount;
// The share of the accent's alpha a text selection keeps, in each theme.
constexpr float kLightSelection = 0.28f;
constexpr float kDarkSelection = 0.38f;

struct Theme {
  // The colour of each role, at the role's place (palette.h).
  std::array<Hsla, kColorCount> colors{};
  bool is_light = false;

  bool operator==(const Theme&) const = default;

  // The colour of `role`.
  const Hsla& color(palette::Role role) const { return colors[role]; }
  // A text field's caret (the accent) and its selection: the accent with its alpha lowered, more
  // in a light theme than in a dark one.
  Hsla caret() const { return colors[palette::kAccent]; }
  Hsla text_selection() const {
    return colors[palette::kAccent].opacity(is_light ? kLightSelection : kDarkSelection);
  }

  static Theme dark();
  static Theme light();
  // Every colour blended at t clamped to 0 to 1; light as `a`'s below 0.5, else as `b`'s.
  static Theme mix(const Theme& a, const Theme& b, float t);
};

}  // namespace theme
