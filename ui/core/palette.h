// The roles of the theme's numbered colours that the library window's chrome draws with, so that
// drawing code names a role ("accent wash") instead of a number. The numbers are the colours'
// places in `theme::Theme`.
#pragma once

namespace palette {

inline constexpr int kSurface = 0;
// What the surface turns into behind the preview's strip while it moves.
inline constexpr int kBackdrop = 1;
inline constexpr int kRaisedSurface = 2;
inline constexpr int kStrongInkWash = 4;
inline constexpr int kFaintInkWash = 5;
inline constexpr int kPrimaryText = 6;
inline constexpr int kSecondaryText = 7;
inline constexpr int kMutedText = 8;
inline constexpr int kFaintWash = 9;
inline constexpr int kHairline = 10;
inline constexpr int kStrongWash = 11;
inline constexpr int kStrongText = 12;
inline constexpr int kGreyText = 13;
inline constexpr int kDimText = 14;
inline constexpr int kFaintInk = 15;
inline constexpr int kAccent = 16;
inline constexpr int kDeepAccent = 17;
inline constexpr int kAccentWash = 18;
inline constexpr int kFloatingSurface = 19;
inline constexpr int kFloatingHairline = 20;
inline constexpr int kBaseSurface = 21;
inline constexpr int kMenuSurface = 22;
// A sheet's content beside its navigation column.
inline constexpr int kSheetSurface = 23;
inline constexpr int kTextFieldBackground = 24;
// The full-window backdrop behind a dimmed sheet.
inline constexpr int kScrim = 25;
inline constexpr int kAccentFill = 26;
inline constexpr int kSwitchTrack = 27;
inline constexpr int kDanger = 28;
inline constexpr int kDangerFill = 29;
inline constexpr int kTextOnDanger = 30;
inline constexpr int kShadow = 31;
// White in the dark theme, black in the light one; every use sets its own alpha.
inline constexpr int kInk = 32;

}  // namespace palette
