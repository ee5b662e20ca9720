/*
 * Checks the two built-in themes and the arithmetic on their colours: conversion between HSL and
 * RGB, mixing of whole themes, interpolation of single colours, and the selection colour derived
 * from the caret. The themes are built anew in each test, so the tests share no state. Comparisons
 * allow a small tolerance where a colour has been converted or mixed, and are exact where a result
 * must not drift.
 */
#include "ui/core/theme.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using theme::Hsla;
using theme::Theme;

void expect_near(const Theme& got, const Theme& want) {
  for (int i = 0; i < theme::kColorCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got.colors[i].s, want.colors[i].s, 1e-4);
    EXPECT_NEAR(got.colors[i].l, want.colors[i].l, 1e-4);
    EXPECT_NEAR(got.colors[i].a, want.colors[i].a, 1e-6);
    // A grey has no meaningful hue, so hue is compared only where the wanted colour has some
    // saturation.
    if (want.colors[i].s > 0) {
      EXPECT_NEAR(got.colors[i].h, want.colors[i].h, 1e-4);
    }
  }
}

// How far a colour's channel may lie from an 8-bit step, in steps: the rounding of the
// conversions.
constexpr float kStepRounding = 1e-3f;
constexpr float kSteps = 255;

// Each role's colour in both themes is an 8-bit sRGB colour with its alpha: its channels fall on
// 8-bit steps, and the colour made again from those steps is the same.
TEST(Theme, EachRoleIsAnEightBitSrgbColour) {
  const Theme dark = Theme::dark();
  const Theme light = Theme::light();
  EXPECT_FALSE(dark.is_light);
  EXPECT_TRUE(light.is_light);
  for (const Theme& t : {dark, light}) {
    Theme again = t;
    for (int role = 0; role < palette::kRoleCount; ++role) {
      SCOPED_TRACE(testing::Message() << (t.is_light ? "light" : "dark") << " role " << role);
      theme::Rgba steps = theme::to_rgb(t.colors[role]);
      for (float* channel : {&steps.r, &steps.g, &steps.b}) {
        // A channel of 0.2 gives 51 and passes; one of 0.5 gives 127.5, half a step from the
        // nearest whole number, and fails.
        const float step = std::round(*channel * kSteps);
        EXPECT_NEAR(*channel * kSteps, step, kStepRounding);
        *channel = step / kSteps;
      }
      // Only red, green and blue were rounded; alpha goes through both conversions as it was.
      again.colors[role] = theme::to_hsla(steps);
    }
    expect_near(again, t);
  }
}

// The roles the palette names by their colour.
TEST(Theme, InkAndTextOnAccentAreWhiteOrBlack) {
  const Hsla white = theme::to_hsla({1, 1, 1, 1});
  const Hsla black = theme::to_hsla({0, 0, 0, 1});
  // Ink turns from white to black with the theme, while text on the accent colour stays white in
  // both.
  struct Case {
    palette::Role role;
    Hsla dark;
    Hsla light;
  } cases[] = {
      {palette::kInk, white, black},
      {palette::kTextOnAccent, white, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(Theme::dark().color(c.role), c.dark);
    EXPECT_EQ(Theme::light().color(c.role), c.light);
  }
}

TEST(Theme, MixFromDarkToLight) {
  const Theme dark = Theme::dark();
  const Theme light = Theme::light();
  const Theme start = Theme::mix(dark, light, 0);
  expect_near(start, dark);
  EXPECT_FALSE(start.is_light);
  // The colours move gradually but the flag has to switch at one point: 0.49 still counts as dark,
  // 0.5 already as light.
  EXPECT_FALSE(Theme::mix(dark, light, 0.49f).is_light);
  EXPECT_TRUE(Theme::mix(dark, light, 0.5f).is_light);
  expect_near(Theme::mix(dark, light, 1), light);
  // Amounts outside 0 to 1 are clamped, so -3 equals 0 and 7 equals 1.
  EXPECT_EQ(Theme::mix(dark, light, -3), start);
  EXPECT_EQ(Theme::mix(dark, light, 7), Theme::mix(dark, light, 1));
}

TEST(Theme, GreysStayGrey) {
  const Hsla white = Theme::dark().color(palette::kInk);
  const Hsla black = Theme::light().color(palette::kInk);
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    Hsla c = theme::lerp(white, black, t);
    // Exact on purpose: the slightest saturation would give the grey a tint on its way from white
    // to black.
    EXPECT_EQ(c.s, 0);
    EXPECT_EQ(c.h, 0);
  }
  Hsla mid = theme::lerp(white, black, 0.5f);
  EXPECT_FLOAT_EQ(mid.l, 0.5f);
  EXPECT_FLOAT_EQ(mid.a, 1.0f);
}

TEST(Theme, TextSelectionFollowsTheLightFlag) {
  for (const Theme& t : {Theme::dark(), Theme::light()}) {
    const Hsla selection = t.text_selection();
    // Setting both alphas to 1 leaves only hue, saturation and lightness to compare; the alpha is
    // checked on the next line.
    EXPECT_EQ(selection.with_alpha(1), t.caret().with_alpha(1));
    // The selection scales the caret's own alpha: a caret alpha of 1 gives 0.28 in a light theme
    // and 0.38 in a dark one.
    EXPECT_FLOAT_EQ(selection.a, t.caret().a * (t.is_light ? 0.28f : 0.38f));
  }
}

}  // namespace
