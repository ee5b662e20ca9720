#include "ui/core/theme.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

using theme::Hsla;
using theme::Theme;

struct Srgb {
  uint32_t rgb;
  float alpha;
};

// Each colour of both themes as 8-bit sRGB with its alpha.
constexpr Srgb kHex[theme::kColorCount][2] = {
    {{0x121217, 1}, {0xFFFFFF, 1}},         {{0x050507, 1}, {0xE2E2E7, 1}},
    {{0x202026, 1}, {0xF1F1F4, 1}},         {{0xFFFFFF, 0.14f}, {0x000000, 0.09f}},
    {{0xFFFFFF, 0.07f}, {0x000000, 0.05f}}, {{0xF4F4F6, 1}, {0x1C1C1E, 1}},
    {{0xFFFFFF, 0.74f}, {0x000000, 0.62f}}, {{0xFFFFFF, 0.52f}, {0x000000, 0.45f}},
    {{0xFFFFFF, 0.09f}, {0x000000, 0.05f}}, {{0xFFFFFF, 0.07f}, {0x000000, 0.06f}},
    {{0xFFFFFF, 0.16f}, {0x000000, 0.1f}},  {{0xF2F2F4, 1}, {0x1C1C1E, 1}},
    {{0xA9A9B1, 1}, {0x6E6E73, 1}},         {{0x6E6E77, 1}, {0x9A9AA0, 1}},
    {{0xFFFFFF, 0.08f}, {0x000000, 0.08f}}, {{0x7B96F2, 1}, {0x4F6EF7, 1}},
    {{0x5965E0, 1}, {0x4455D8, 1}},         {{0x5965E0, 0.28f}, {0x4455D8, 0.16f}},
    {{0x2A2A30, 0.94f}, {0xFFFFFF, 0.92f}}, {{0xFFFFFF, 0.1f}, {0x000000, 0.08f}},
    {{0x171B1F, 1}, {0xF5F5F7, 1}},         {{0x29292B, 1}, {0xF4F4F5, 1}},
    {{0x1F1F21, 1}, {0xFFFFFF, 1}},         {{0x0F0F13, 1}, {0xEBEBEF, 1}},
    {{0x000000, 0.55f}, {0x000000, 0.35f}}, {{0x4F63E6, 1}, {0x3B5BDB, 1}},
    {{0xFFFFFF, 0.16f}, {0x000000, 0.14f}}, {{0xFF5F57, 1}, {0xE5484D, 1}},
    {{0x991B1B, 1}, {0x991B1B, 1}},         {{0xFEE2E2, 1}, {0xFEE2E2, 1}},
    {{0x000000, 0.45f}, {0x000000, 0.18f}}, {{0xFFFFFF, 1}, {0x000000, 1}},
    {{0xFFFFFF, 1}, {0xFFFFFF, 1}},
};

Hsla from_hex(Srgb c) {
  auto channel = [&](int shift) { return static_cast<float>((c.rgb >> shift) & 0xFF) / 255.0f; };
  return theme::to_hsla({channel(16), channel(8), channel(0), c.alpha});
}

void expect_near(const Theme& got, const Theme& want) {
  for (int i = 0; i < theme::kColorCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got.colors[i].s, want.colors[i].s, 1e-4);
    EXPECT_NEAR(got.colors[i].l, want.colors[i].l, 1e-4);
    EXPECT_NEAR(got.colors[i].a, want.colors[i].a, 1e-6);
    if (want.colors[i].s > 0) {
      EXPECT_NEAR(got.colors[i].h, want.colors[i].h, 1e-4);
    }
  }
}

TEST(Theme, TablesMatchTheirSrgbValues) {
  const Theme dark = Theme::dark();
  const Theme light = Theme::light();
  EXPECT_FALSE(dark.is_light);
  EXPECT_TRUE(light.is_light);
  for (int i = 0; i < theme::kColorCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dark.colors[i], from_hex(kHex[i][0]));
    EXPECT_EQ(light.colors[i], from_hex(kHex[i][1]));
  }
}

TEST(Theme, MixFromDarkToLight) {
  const Theme dark = Theme::dark();
  const Theme light = Theme::light();
  const Theme start = Theme::mix(dark, light, 0);
  expect_near(start, dark);
  EXPECT_FALSE(start.is_light);
  EXPECT_FALSE(Theme::mix(dark, light, 0.49f).is_light);
  EXPECT_TRUE(Theme::mix(dark, light, 0.5f).is_light);
  expect_near(Theme::mix(dark, light, 1), light);
  EXPECT_EQ(Theme::mix(dark, light, -3), start);
  EXPECT_EQ(Theme::mix(dark, light, 7), Theme::mix(dark, light, 1));
}

TEST(Theme, GreysStayGrey) {
  const Hsla white = Theme::dark().color(palette::kInk);
  const Hsla black = Theme::light().color(palette::kInk);
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    Hsla c = theme::lerp(white, black, t);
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
    EXPECT_EQ(selection.with_alpha(1), t.caret().with_alpha(1));
    EXPECT_FLOAT_EQ(selection.a, t.caret().a * (t.is_light ? 0.28f : 0.38f));
  }
}

}  // namespace
