// The shelf's sizes: the panel around the mat, the mat, its header, the root page's rows and
// the grid of cells. Each size is written once and those that follow from others are worked out
// here, so that one line changes one thing (the mat 40 px wider widens the panel and the grid).
// Logical px.
#pragma once

namespace shelf {

// The mat: its width, its border, the padding inside it and its corner radius.
inline constexpr float kMatWidth = 280;
inline constexpr float kMatBorder = 1;
inline constexpr float kMatPadding = 9;
inline constexpr float kMatRadius = 22;
// The panel: the room left and right of the mat, and how much taller it is than the view's
// content (the mat's shadow).
inline constexpr float kMatLeft = 26;
inline constexpr float kMatRight = 10;
inline constexpr float kPanelWidth = kMatLeft + kMatWidth + kMatRight;
inline constexpr float kPanelExtraHeight = 36;

// The header, the rows of the root page and the status line of the search by meaning.
inline constexpr float kHeaderHeight = 52;
inline constexpr float kRowHeight = 56;
inline constexpr float kRowGap = 4;
inline constexpr float kStatusHeight = 38;
// The grid is as wide as the card inside the mat (the mat less its border and padding), with
// room on its sides; its cells.
inline constexpr float kGridWidth = kMatWidth - 2 * (kMatBorder + kMatPadding);
inline constexpr float kGridSidePadding = 10;
inline constexpr float kCellSide = 116;
inline constexpr float kCellGap = 8;
// The grid's lines hold two cells each (`content_height` counts them so): two and their gap fit
// inside its padding, three do not.
inline constexpr float kGridLineWidth = kGridWidth - 2 * kGridSidePadding;
static_assert(2 * kCellSide + kCellGap <= kGridLineWidth, "two cells fit a grid line");
static_assert(3 * kCellSide + 2 * kCellGap > kGridLineWidth, "a grid line holds two cells");

// The content's heights: the least, and the most by default.
inline constexpr float kMinContentHeight = 220;
inline constexpr float kDefaultMaxHeight = 640;
// The mat's padding with the header, and the room below the rows and the grid.
inline constexpr float kChromeHeight = kMatPadding * 2 + kHeaderHeight;
inline constexpr float kRowsBottom = 8;
inline constexpr float kGridBottom = 16;

}  // namespace shelf
