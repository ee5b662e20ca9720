// The text inputs that editors use: their creation from an initial text, a placeholder and the
// appearance taken from the theme, and the reading of their text. Main thread only.
#pragma once

#include <string>

#include "kit/entity.h"
#include "kit/text_input.h"
#include "ui/core/theme.h"

namespace kit {
class App;
}

namespace text {

// The fewest and most lines a note input shows; past the most it scrolls.
inline constexpr int kAreaMinLines = 2;
inline constexpr int kAreaMaxLines = 14;

// The colours an input draws in, from the theme: the strong text (text), the dim text
// (placeholder), the faint ink (faint decorations), the theme's text selection and its caret.
kit::TextInputAppearance input_appearance(const theme::Theme& theme);

// Creation handlers, run inside `app.new_entity<kit::TextInput>(...)`:
//   app.new_entity<kit::TextInput>([&](kit::Context<kit::TextInput>& cx) {
//     return text::new_line_input(cx, name, "Name", text::input_appearance(theme));
//   });
// Focusing the new input is up to the caller.
// A single-line input holding `initial` (line breaks become spaces).
kit::TextInput new_line_input(kit::Context<kit::TextInput>& cx, const std::string& initial,
                              std::string placeholder, const kit::TextInputAppearance& appearance);
// A multi-line input holding `initial` that grows with its text from kAreaMinLines to
// kAreaMaxLines lines.
kit::TextInput new_area_input(kit::Context<kit::TextInput>& cx, const std::string& initial,
                              std::string placeholder, const kit::TextInputAppearance& appearance);

// The whole current text of an input, as typed: nothing trimmed.
std::string value_of(const kit::Entity<kit::TextInput>& input, const kit::App& app);
std::string area_value_of(const kit::Entity<kit::TextInput>& input, const kit::App& app);

}  // namespace text
