/*
 * Holds both built-in palettes as one constant table and turns a column of it into a Theme. dark()
 * and light() walk the same rows and differ only in the column they copy and the is_light flag
 * they set. A row's role is also the index its colour is written to, so the table, the role order
 * and Theme::colors have to agree; a compile-time check ties the first two together, and the array
 * takes its length from the same kRoleCount. A new role therefore needs a row at its own place
 * before the program builds.
 */
#include "ui/core/theme.h"

#include <cstddef>
#include <iterator>

namespace theme {

namespace {

// A role's colour in each theme.
struct RoleColours {
  // Used as the index into Theme::colors when a theme is filled, and compared with the row's
  // position by the compile-time check.
  palette::Role role;
  // Hue is in turns, not degrees. The first row's {0.6666667, 0.12195121, 0.08039216} has a chroma
  // of about 0.0196 and a lowest channel of about 0.0706, which makes red, green and blue 18, 18
  // and 23 out of 255.
  Hsla dark;
  // Many translucent roles are white in the dark column and black here, each with its own alpha:
  // kStrongInkWash is white at 0.14 there and black at 0.09 here, so it shades whatever is drawn
  // beneath it.
  Hsla light;
};

// Both themes' colours, a row for each role in the palette's order: the role, its colour in the
// dark theme, then in the light one. They are kept in HSLA; each colour matches an 8-bit sRGB
// value with its alpha.
constexpr RoleColours kRoleColours[] = {
    {
        .role = palette::kSurface,
        .dark = {0.6666667f, 0.12195121f, 0.08039216f, 1.0f},
        .light = {0.0f, 0.0f, 1.0f, 1.0f},
    },
    {
        .role = palette::kBackdrop,
        .dark = {0.6666667f, 0.16666666f, 0.023529412f, 1.0f},
        .light = {0.6666667f, 0.09433965f, 0.89607847f, 1.0f},
    },
    {
        .role = palette::kRaisedSurface,
        .dark = {0.6666667f, 0.08571427f, 0.13725491f, 1.0f},
        .light = {0.6666667f, 0.12000007f, 0.9509804f, 1.0f},
    },
    {
        .role = palette::kStrongInkWash,
        .dark = {0.0f, 0.0f, 1.0f, 0.14f},
        .light = {0.0f, 0.0f, 0.0f, 0.09f},
    },
    {
        .role = palette::kFaintInkWash,
        .dark = {0.0f, 0.0f, 1.0f, 0.07f},
        .light = {0.0f, 0.0f, 0.0f, 0.05f},
    },
    {
        .role = palette::kPrimaryText,
        .dark = {0.6666667f, 0.1f, 0.9607843f, 1.0f},
        .light = {0.6666667f, 0.034482755f, 0.11372549f, 1.0f},
    },
    {
        .role = palette::kSecondaryText,
        .dark = {0.0f, 0.0f, 1.0f, 0.74f},
        .light = {0.0f, 0.0f, 0.0f, 0.62f},
    },
    {
        .role = palette::kMutedText,
        .dark = {0.0f, 0.0f, 1.0f, 0.52f},
        .light = {0.0f, 0.0f, 0.0f, 0.45f},
    },
    {
        .role = palette::kFaintWash,
        .dark = {0.0f, 0.0f, 1.0f, 0.09f},
        .light = {0.0f, 0.0f, 0.0f, 0.05f},
    },
    {
        .role = palette::kHairline,
        .dark = {0.0f, 0.0f, 1.0f, 0.07f},
        .light = {0.0f, 0.0f, 0.0f, 0.06f},
    },
    {
        .role = palette::kStrongWash,
        .dark = {0.0f, 0.0f, 1.0f, 0.16f},
        .light = {0.0f, 0.0f, 0.0f, 0.1f},
    },
    {
        .role = palette::kStrongText,
        .dark = {0.6666667f, 0.083333336f, 0.9529412f, 1.0f},
        .light = {0.6666667f, 0.034482755f, 0.11372549f, 1.0f},
    },
    {
        .role = palette::kGreyText,
        .dark = {0.6666667f, 0.048780486f, 0.6784314f, 1.0f},
        .light = {0.6666667f, 0.02222222f, 0.44117647f, 1.0f},
    },
    {
        .role = palette::kDimText,
        .dark = {0.6666667f, 0.039301306f, 0.4490196f, 1.0f},
        .light = {0.6666667f, 0.030612245f, 0.6156863f, 1.0f},
    },
    {
        .role = palette::kFaintInk,
        .dark = {0.0f, 0.0f, 1.0f, 0.08f},
        .light = {0.0f, 0.0f, 0.0f, 0.08f},
    },
    {
        .role = palette::kAccent,
        .dark = {0.62885153f, 0.8206896f, 0.71568626f, 1.0f},
        .light = {0.6359127f, 0.9130435f, 0.6392157f, 1.0f},
    },
    {
        .role = palette::kDeepAccent,
        .dark = {0.65185183f, 0.6852792f, 0.6137255f, 1.0f},
        .light = {0.6475225f, 0.65486723f, 0.5568628f, 1.0f},
    },
    {
        .role = palette::kAccentWash,
        .dark = {0.65185183f, 0.6852792f, 0.6137255f, 0.28f},
        .light = {0.6475225f, 0.65486723f, 0.5568628f, 0.16f},
    },
    {
        .role = palette::kFloatingSurface,
        .dark = {0.6666667f, 0.06666666f, 0.1764706f, 0.94f},
        .light = {0.0f, 0.0f, 1.0f, 0.92f},
    },
    {
        .role = palette::kFloatingHairline,
        .dark = {0.0f, 0.0f, 1.0f, 0.1f},
        .light = {0.0f, 0.0f, 0.0f, 0.08f},
    },
    {
        .role = palette::kBaseSurface,
        .dark = {0.5833333f, 0.14814813f, 0.105882354f, 1.0f},
        .light = {0.6666667f, 0.11111111f, 0.9647059f, 1.0f},
    },
    {
        .role = palette::kMenuSurface,
        .dark = {0.6666667f, 0.023809522f, 0.16470589f, 1.0f},
        .light = {0.6666667f, 0.047619082f, 0.95882356f, 1.0f},
    },
    {
        .role = palette::kSheetSurface,
        .dark = {0.6666667f, 0.031250026f, 0.1254902f, 1.0f},
        .light = {0.0f, 0.0f, 1.0f, 1.0f},
    },
    {
        .role = palette::kTextFieldBackground,
        .dark = {0.6666667f, 0.117647074f, 0.06666667f, 1.0f},
        .light = {0.6666667f, 0.11111111f, 0.92941177f, 1.0f},
    },
    {
        .role = palette::kScrim,
        .dark = {0.0f, 0.0f, 0.0f, 0.55f},
        .light = {0.0f, 0.0f, 0.0f, 0.35f},
    },
    {
        .role = palette::kAccentFill,
        .dark = {0.6445916f, 0.75124377f, 0.60588235f, 1.0f},
        .light = {0.6333333f, 0.68965524f, 0.54509807f, 1.0f},
    },
    {
        .role = palette::kSwitchTrack,
        .dark = {0.0f, 0.0f, 1.0f, 0.16f},
        .light = {0.0f, 0.0f, 0.0f, 0.14f},
    },
    {
        .role = palette::kDanger,
        .dark = {0.007936508f, 1.0f, 0.67058825f, 1.0f},
        .light = {0.99469215f, 0.7511962f, 0.5901961f, 1.0f},
    },
    {
        .role = palette::kDangerFill,
        .dark = {0.0f, 0.70000005f, 0.3529412f, 1.0f},
        .light = {0.0f, 0.70000005f, 0.3529412f, 1.0f},
    },
    {
        .role = palette::kTextOnDanger,
        .dark = {0.0f, 0.93333334f, 0.9411765f, 1.0f},
        .light = {0.0f, 0.93333334f, 0.9411765f, 1.0f},
    },
    {
        .role = palette::kShadow,
        .dark = {0.0f, 0.0f, 0.0f, 0.45f},
        .light = {0.0f, 0.0f, 0.0f, 0.18f},
    },
    {
        .role = palette::kInk,
        .dark = {0.0f, 0.0f, 1.0f, 1.0f},
        .light = {0.0f, 0.0f, 0.0f, 1.0f},
    },
    {
        .role = palette::kTextOnAccent,
        .dark = {0.0f, 0.0f, 1.0f, 1.0f},
        .light = {0.0f, 0.0f, 1.0f, 1.0f},
    },
};

// Every role has its row, in its place.
constexpr bool rows_follow_the_roles() {
  // The count is compared first because a table that stops short would pass the loop below: the
  // rows it has would match, and the last roles would have none.
  if (std::size(kRoleColours) != static_cast<size_t>(palette::kRoleCount)) return false;
  for (size_t i = 0; i < std::size(kRoleColours); ++i) {
    // A swapped or repeated row fails at the first place where role and position differ. With rows
    // 0 and 1 exchanged, i = 0 already returns false.
    if (kRoleColours[i].role != static_cast<int>(i)) return false;
  }
  return true;
}
// Evaluated while compiling, so a misplaced row stops the build and costs nothing at run time.
// dark() and light() rely on it: it proves that each slot of colors is written exactly once and
// that no index runs past the end.
static_assert(rows_follow_the_roles(), "one row per palette role, in the palette's order");

}  // namespace

Theme Theme::dark() {
  Theme t;
  for (const RoleColours& row : kRoleColours) t.colors[row.role] = row.dark;
  // Has to match the column copied above: text_selection() reads it to choose the share of the
  // accent's alpha, 0.38 for a dark theme and 0.28 for a light one.
  t.is_light = false;
  return t;
}

Theme Theme::light() {
  Theme t;
  for (const RoleColours& row : kRoleColours) t.colors[row.role] = row.light;
  // The member's default is false, so without this line the light colours would get the dark
  // theme's selection share, and mix() would hand the wrong flag on.
  t.is_light = true;
  return t;
}

}  // namespace theme
