/*
 * Builds small stateless pieces of interface: a count, the look of floating surfaces, a switch
 * knob and a site's mark. floating_surface gets its shadows from float_shadow, and site_mark falls
 * back to site_letter when no icon is given. Colours come from the caller or the theme, except for
 * the knob, which is white with a black shadow in every theme.
 */
#include "ui/widgets/widgets.h"

#include "library/util/unicode.h"
#include "ui/core/count_text.h"
#include "ui/core/palette.h"

namespace widgets {

namespace {

// Count badges.
constexpr float kBadgeTextSize = 12;
constexpr int kBadgeWeight = 500;

// Floating shadows: the wide soft one, then the close one at half the alpha.
constexpr kit::Point kFarShadowOffset{0, 18};
constexpr float kFarShadowBlur = 48;
// Negative, so the wide shadow is drawn from a shape smaller than the surface.
constexpr float kFarShadowSpread = -8;
constexpr kit::Point kNearShadowOffset{0, 2};
constexpr float kNearShadowBlur = 6;
constexpr float kNearAlphaFactor = 0.5f;

// The switch knob.
constexpr float kThumbSide = 20;
// With a side of 20, a track 24 high leaves 2 below the knob as well.
constexpr float kThumbTop = 2;
constexpr float kThumbShadowAlpha = 0.25f;
constexpr kit::Point kThumbShadowOffset{0, 1};
constexpr float kThumbShadowBlur = 2;

// Site marks: corner radius and letter size as fractions of the side, and the letter's weight.
constexpr float kMarkRadius = 0.25f;
// For a mark of side 40 the letter is 22 px and the corner radius 10.
constexpr float kMarkLetter = 0.55f;
constexpr int kMarkLetterWeight = 700;

}  // namespace

kit::Element count_badge(uint64_t count, kit::Hsla color) {
  return kit::text(core::count_text(count))
      .text_size(kBadgeTextSize)
      .font_weight(kBadgeWeight)
      .text_color(color);
}

std::vector<kit::BoxShadow> float_shadow(kit::Hsla color) {
  return {
      {color, kFarShadowOffset, kFarShadowBlur, kFarShadowSpread},
      {color.opacity(kNearAlphaFactor), kNearShadowOffset, kNearShadowBlur, 0},
  };
}

// The setters change `e` itself, so the result of the chain can be dropped and `e` returned.
kit::Element floating_surface(kit::Element e, const theme::Theme& theme) {
  e.bg(theme.color(palette::kFloatingSurface))
      .border(kFloatingBorder)
      .border_color(theme.color(palette::kFloatingHairline))
      .shadow(float_shadow(theme.color(palette::kShadow)));
  return e;
}

kit::Element toggle_thumb(float x) {
  return kit::div()
      .absolute()
      .top(kThumbTop)
      .left(x)
      .size(kThumbSide)
      .rounded_full()
      .bg(kit::white())
      .shadow(
          {{kit::black().with_alpha(kThumbShadowAlpha), kThumbShadowOffset, kThumbShadowBlur, 0}});
}

// next_code_point moves `end` past the first code point, so the substring holds all of its bytes:
// "example.org" gives `end` 1 and "E", while a leading "ß" gives `end` 2 and "SS". The bytes are
// sanitized before to_upper because the domain may hold malformed UTF-8.
std::string site_letter(std::string_view domain) {
  if (domain.empty()) return {};
  size_t end = 0;
  util::unicode::next_code_point(domain, end);
  return util::unicode::to_upper(util::unicode::sanitize_utf8(domain.substr(0, end)));
}

kit::Element site_mark(const std::optional<std::filesystem::path>& icon, std::string_view domain,
                       const theme::Theme& theme, float size) {
  // A given path wins even if the domain is empty; whether the file exists is not checked here.
  if (icon) {
    return kit::img(icon->string())
        .object_fit(kit::ObjectFit::Cover)
        .size(size)
        .flex_none()
        .rounded(kMarkRadius * size);
  }
  auto mark = kit::div()
                  .flex()
                  .items_center()
                  .justify_center()
                  .size(size)
                  .flex_none()
                  .rounded(kMarkRadius * size)
                  .bg(theme.color(palette::kStrongText));
  if (!domain.empty()) {
    mark.child(kit::text(site_letter(domain))
                   .text_size(kMarkLetter * size)
                   .font_weight(kMarkLetterWeight)
                   .text_color(theme.color(palette::kSurface)));
  }
  return mark;
}

}  // namespace widgets
