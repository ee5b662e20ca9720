// The roles of the theme's colours that the library window's chrome draws with, so that drawing
// code names a role ("accent wash") instead of a number. A role is its colour's place in
// `theme::Theme`; both themes' colour for each role are on the role's row of
// `ui/core/theme_colors.cpp`.
#pragma once

namespace palette {

// In the order of the theme's colours.
enum Role : int {
  kSurface,
  // What the surface turns into behind the preview's strip while it moves.
  kBackdrop,
  kRaisedSurface,
  kStrongInkWash,
  kFaintInkWash,
  kPrimaryText,
  kSecondaryText,
  kMutedText,
  kFaintWash,
  kHairline,
  kStrongWash,
  kStrongText,
  kGreyText,
  kDimText,
  kFaintInk,
  kAccent,
  kDeepAccent,
  kAccentWash,
  kFloatingSurface,
  kFloatingHairline,
  kBaseSurface,
  kMenuSurface,
  // A sheet's content beside its navigation column.
  kSheetSurface,
  kTextFieldBackground,
  // The full-window backdrop behind a dimmed sheet.
  kScrim,
  kAccentFill,
  kSwitchTrack,
  kDanger,
  kDangerFill,
  kTextOnDanger,
  kShadow,
  // White in the dark theme, black in the light one; every use sets its own alpha.
  kInk,
  // Text and icons on the accent colours: white in both themes.
  kTextOnAccent,
  // How many roles there are: the theme's colour count.
  kRoleCount
};

}  // namespace palette
