// Small pieces shared by the library window, its overlays and the panels: the count label, the
// shadow and look of floating surfaces, the knob of a switch and the mark of a web site. Plain
// functions on the UI thread; sizes in logical pixels; they keep no state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/color.h"
#include "kit/element.h"
#include "ui/core/theme.h"

namespace widgets {

// The count in decimal digits (no grouping), 12 px, weight 500, in `color`; no background,
// padding or minimum width.
kit::Element count_badge(uint64_t count, kit::Hsla color);

// The two shadows of a surface floating over the window (menus, sheets): `color` at (0, 18)
// blur 48 spread -8, then `color` at half its alpha at (0, 2) blur 6.
std::vector<kit::BoxShadow> float_shadow(kit::Hsla color);

// `e` dressed as a surface floating over the window (the notice, the bulk bar, the drop target,
// the new items' marker, the canvas toolbar, the preview's dock): the floating surface colour,
// a hairline border of kFloatingBorder and float_shadow in the shadow colour. Its shape, padding
// and layout stay the caller's.
inline constexpr float kFloatingBorder = 1;
kit::Element floating_surface(kit::Element e, const theme::Theme& theme);

// The knob of a switch: 20 × 20, fully round, white with a soft shadow, placed absolutely at
// top 2 and left `x`. The track and the off and on offsets are the caller's.
kit::Element toggle_thumb(float x);

// The mark of a web site, `size` × `size` with corners of a quarter of the size, neither growing
// nor shrinking: the stored site icon at `icon` covering the square, or else the site's letter
// (site_letter) on the strong text colour in the surface colour, in proportion to the size. An
// empty domain without an icon gives an empty square.
kit::Element site_mark(const std::optional<std::filesystem::path>& icon, std::string_view domain,
                       const theme::Theme& theme, float size);

// The first character of `domain` in its Unicode upper case (which may be several characters:
// "ß" gives "SS"); empty for an empty domain.
std::string site_letter(std::string_view domain);

}  // namespace widgets
