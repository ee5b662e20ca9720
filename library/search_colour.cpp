/*
 * Turns colour words into colours and measures how strongly a palette shows one. Words and palette
 * texts become sRGB values, which are converted to Lab, where distance roughly follows the
 * difference the eye sees. An exact colour is judged by its distance from a palette colour, while
 * white, black and grey are judged by lightness and chroma alone. Earlier palette slots weigh
 * more, and the best weighted slot decides.
 */
#include <algorithm>
#include <cmath>

#include "library/search.h"
#include "library/search_detail.h"
#include "library/util/unicode.h"

namespace search {

namespace {

struct NamedColour {
  std::string_view name;
  thumbs::Rgb rgb;
};

constexpr NamedColour kNamedColours[] = {
    {"red", {0xd6, 0x28, 0x28}},       {"crimson", {0xb4, 0x14, 0x32}},
    {"orange", {0xf0, 0x8c, 0x1e}},    {"yellow", {0xf5, 0xd2, 0x32}},
    {"gold", {0xd4, 0xaf, 0x37}},      {"green", {0x3c, 0xa0, 0x46}},
    {"olive", {0x80, 0x80, 0x28}},     {"lime", {0xa0, 0xdc, 0x3c}},
    {"mint", {0xa0, 0xe1, 0xbe}},      {"teal", {0x00, 0x80, 0x80}},
    {"turquoise", {0x40, 0xc8, 0xc8}}, {"cyan", {0x00, 0xbe, 0xdc}},
    {"blue", {0x28, 0x5a, 0xdc}},      {"navy", {0x19, 0x23, 0x5f}},
    {"indigo", {0x4b, 0x28, 0x8c}},    {"purple", {0x82, 0x3c, 0xaa}},
    {"violet", {0x8c, 0x50, 0xc8}},    {"lavender", {0xb9, 0xa5, 0xe1}},
    {"pink", {0xf0, 0x8c, 0xb9}},      {"magenta", {0xd2, 0x28, 0xa0}},
    {"brown", {0x78, 0x4b, 0x28}},     {"beige", {0xe1, 0xcd, 0xaa}},
    {"tan", {0xcd, 0xaa, 0x78}},       {"cream", {0xf5, 0xeb, 0xd2}},
};

bool is_hex_code(std::string_view w) {
  if (w.size() != 6) return false;
  bool letter = false;
  for (char c : w) {
    if (c >= 'a' && c <= 'f')
      letter = true;
    else if (c < '0' || c > '9')
      return false;
  }
  // A letter is required so that a number such as "123456" stays plain text; "facade" does count
  // as a code.
  return letter;
}

float linear(uint8_t channel) {
  const float c = static_cast<float>(channel) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float lab_f(float t) {
  // Near black a straight line replaces the cube root. Its offset is 16/116, so that t = 0 gives a
  // lightness of 0.
  return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 0.13793103f;
}

}  // namespace

std::optional<ColourQuery> colour_named(std::string_view word) {
  const std::string w = util::unicode::to_lower(word);
  if (w == "white") return ColourQuery{ColourQuery::White, {}};
  if (w == "black") return ColourQuery{ColourQuery::Black, {}};
  if (w == "grey" || w == "gray") return ColourQuery{ColourQuery::Grey, {}};
  if (is_hex_code(w)) {
    if (auto rgb = thumbs::parse_hex(w)) return ColourQuery{ColourQuery::Rgb, *rgb};
    return std::nullopt;
  }
  for (const auto& named : kNamedColours)
    if (named.name == w) return ColourQuery{ColourQuery::Rgb, named.rgb};
  return std::nullopt;
}

Lab lab(thumbs::Rgb colour) {
  const float r = linear(colour.r), g = linear(colour.g), b = linear(colour.b);
  // Dividing by the white point brings x, y and z to about 1 for white, which makes l about 100
  // and a and b about 0.
  const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  const float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
  return Lab{116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

std::vector<thumbs::Rgb> item_palette(const records::Item& item) {
  std::vector<thumbs::Rgb> out;
  // A malformed text leaves no gap: the next readable colour moves up and takes its slot weight.
  for (const auto& text : item.colors)
    if (auto rgb = thumbs::parse_hex(text)) out.push_back(*rgb);
  return out;
}

float detail::colour_strength(std::span<const Lab> slots, const ColourQuery& colour,
                              const Lab& wanted) {
  float best = 0;
  const size_t n = std::min(slots.size(), kSlotWeights.size());
  for (size_t i = 0; i < n; ++i) {
    const Lab& p = slots[i];
    const float chroma = std::sqrt(p.a * p.a + p.b * p.b);
    float s;
    switch (colour.kind) {
      case ColourQuery::Rgb: {
        const float dl = p.l - wanted.l, da = p.a - wanted.a, db = p.b - wanted.b;
        const float delta = std::sqrt(dl * dl + da * da + db * db);
        // Slots close to grey never count for an exact colour. A distance of 17 gives 0.5, which
        // the second slot's weight turns into 0.425.
        if (!(chroma > 14.0f && delta < 34.0f)) continue;
        s = 1.0f - delta / 34.0f;
        break;
      }
      case ColourQuery::White:
        if (!(p.l > 86.0f && chroma < 12.0f)) continue;
        // Runs from 0.5 at the threshold to 1 at full lightness; 93 gives 0.75.
        s = 0.5f + 0.5f * (p.l - 86.0f) / 14.0f;
        break;
      case ColourQuery::Black:
        if (!(p.l < 20.0f)) continue;
        s = 1.0f - p.l / 40.0f;
        break;
      case ColourQuery::Grey:
        // Lightness from 82 to 86 is neither grey nor white, and from 20 up to 22 neither black
        // nor grey.
        if (!(chroma < 9.0f && p.l >= 22.0f && p.l < 82.0f)) continue;
        s = 1.0f - chroma / 18.0f;
        break;
      default:
        continue;
    }
    best = std::max(best, std::clamp(s, 0.0f, 1.0f) * kSlotWeights[i]);
  }
  return best;
}

std::optional<float> colour_match(std::span<const thumbs::Rgb> palette, const ColourQuery& colour) {
  std::array<Lab, detail::kSlotWeights.size()> slots;
  const size_t n = std::min(palette.size(), slots.size());
  for (size_t i = 0; i < n; ++i) slots[i] = lab(palette[i]);
  const Lab wanted = colour.kind == ColourQuery::Rgb ? lab(colour.rgb) : Lab{};
  // Only the n filled slots are passed: an unused Lab has lightness 0 and would count as full
  // black.
  const float best = detail::colour_strength(std::span(slots.data(), n), colour, wanted);
  if (best > 0) return best;
  return std::nullopt;
}

}  // namespace search
