/*
 * Creates single-line and multi-line text inputs through one shared helper, and reads their text
 * back. The two creation functions differ only in the flag they pass; the colours come in as a
 * ready appearance, which input_appearance can build from a theme.
 */
#include "ui/widgets/text.h"

#include "ui/core/palette.h"

namespace text {

namespace {

kit::TextInput made(kit::Context<kit::TextInput>& cx, const std::string& initial,
                    std::string placeholder, const kit::TextInputAppearance& appearance,
                    bool multi_line) {
  kit::TextInput input(cx);
  // Set before the initial text, so that the text goes into an input already in its multi-line
  // mode.
  if (multi_line) input.multi_line(kAreaMinLines, kAreaMaxLines);
  input.placeholder(std::move(placeholder)).initial_text(initial).appearance(appearance);
  return input;
}

}  // namespace

kit::TextInputAppearance input_appearance(const theme::Theme& theme) {
  return {
      .text = theme.color(palette::kStrongText),
      .placeholder = theme.color(palette::kDimText),
      .faint = theme.color(palette::kFaintInk),
      .selection = theme.text_selection(),
      .accent = theme.caret(),
  };
}

kit::TextInput new_line_input(kit::Context<kit::TextInput>& cx, const std::string& initial,
                              std::string placeholder, const kit::TextInputAppearance& appearance) {
  return made(cx, initial, std::move(placeholder), appearance, false);
}

kit::TextInput new_area_input(kit::Context<kit::TextInput>& cx, const std::string& initial,
                              std::string placeholder, const kit::TextInputAppearance& appearance) {
  return made(cx, initial, std::move(placeholder), appearance, true);
}

std::string value_of(const kit::Entity<kit::TextInput>& input, const kit::App& app) {
  return input.read(app).value();
}

// Reads exactly as value_of does; the kind of input makes no difference here.
std::string area_value_of(const kit::Entity<kit::TextInput>& input, const kit::App& app) {
  return input.read(app).value();
}

}  // namespace text
