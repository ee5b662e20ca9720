// The pieces every settings page is built from: section headings, the rounded group around a
// section's rows with hairlines between them, a row (title, description, control), the plain
// text button and the push button. Plain functions on the main thread; sizes in logical pixels;
// colours from the theme given at build time. Click handlers are the caller's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/element.h"
#include "ui/core/theme.h"

namespace overlays {

// The empty space between two sections of a page.
inline constexpr float kSectionSpacer = 18;

// Title and description sizes of a row (the Shortcuts page's rows share them).
inline constexpr float kRowTitleSize = 14.5f;
inline constexpr float kRowDescriptionSize = 12.5f;
inline constexpr float kRowPadX = 16;
inline constexpr float kRowPadY = 12;
inline constexpr float kRowGap = 16;
inline constexpr float kRowTextGap = 3;

// The icon in the grey text colour and the title in the strong text colour.
kit::Element settings_heading(std::string_view icon, std::string_view title,
                              const theme::Theme& theme);

// The rows in order with a hairline in the faint ink colour, inset on both sides, between two
// consecutive rows; none before the first.
std::vector<kit::Element> settings_row_children(std::vector<kit::Element> rows,
                                                const theme::Theme& theme);

// The box around a section's rows: rounded, a border in the faint ink colour, a wash of ink, the
// rows laid out by settings_row_children.
kit::Element settings_group(std::vector<kit::Element> rows, const theme::Theme& theme);

// A heading followed by its group.
kit::Element settings_section(std::string_view icon, std::string_view title,
                              std::vector<kit::Element> rows, const theme::Theme& theme);

// The spacer between two sections.
kit::Element settings_spacer();

// One row: the title over its description (not drawn when empty) taking the free width, then
// `control`.
kit::Element settings_row(std::string_view title, std::string_view description,
                          kit::Element control, const theme::Theme& theme);

// A plain text button: a wash of ink (stronger hovered), text in the strong text colour.
kit::Element settings_link(std::string id, std::string_view label, const theme::Theme& theme);

// A push button: plain as settings_link, or with `accent` in the accent fill with white text,
// dimmed a little while hovered.
kit::Element settings_button(std::string id, std::string_view label, bool accent,
                             const theme::Theme& theme);

// An empty control, for a row that has none.
kit::Element no_control();

}  // namespace overlays
