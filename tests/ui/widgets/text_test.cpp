/*
 * Checks the text input helpers: the text they give back, their mode and placeholder, the height
 * an area takes and the colours drawn from a theme. The fixture owns the app and the theme, and
 * its two makers create inputs as entities of that app, so each value is read by passing the same
 * app back. The growth test is the one that opens windows, because it reads the visible line count
 * after a frame has been drawn.
 */
#include "ui/widgets/text.h"

#include <string>

#include <gtest/gtest.h>

#include "kit/app.h"

namespace {

class TextInputs : public ::testing::Test {
 protected:
  kit::Entity<kit::TextInput> line(const std::string& initial, const char* placeholder = "") {
    return app_.new_entity<kit::TextInput>([&](kit::Context<kit::TextInput>& cx) {
      return text::new_line_input(cx, initial, placeholder, text::input_appearance(theme_));
    });
  }
  kit::Entity<kit::TextInput> area(const std::string& initial, const char* placeholder = "") {
    return app_.new_entity<kit::TextInput>([&](kit::Context<kit::TextInput>& cx) {
      return text::new_area_input(cx, initial, placeholder, text::input_appearance(theme_));
    });
  }

  kit::App app_{kit::AppOptions::for_testing()};
  theme::Theme theme_ = theme::Theme::dark();
};

TEST_F(TextInputs, ValuesComeBackAsTyped) {
  const struct {
    std::string initial;
    std::string line_value;
  } cases[] = {
      {"", ""},
      {"  padded  ", "  padded  "},
      {"naïve café ☕ 日本", "naïve café ☕ 日本"},
      {"two\nlines", "two lines"},  // a single line takes a line break as a space
  };
  // Each row goes through both kinds of input. The area is held to the initial text itself, so the
  // line break row is where the two differ.
  for (const auto& c : cases) {
    EXPECT_EQ(text::value_of(line(c.initial), app_), c.line_value) << c.initial;
    EXPECT_EQ(text::area_value_of(area(c.initial), app_), c.initial) << c.initial;
  }
  // Blank space and line breaks at either end are part of the text; trimming would fail here.
  EXPECT_EQ(text::area_value_of(area("\n  note \n\n"), app_), "\n  note \n\n");
}

TEST_F(TextInputs, AreMadeInTheirModeWithPlaceholderAndColours) {
  const auto name = line("Trip", "Name");
  EXPECT_FALSE(name.read(app_).is_multi_line());
  EXPECT_EQ(name.read(app_).placeholder_text(), "Name");

  const auto note = area("", "Add a note…");
  EXPECT_TRUE(note.read(app_).is_multi_line());
  EXPECT_EQ(note.read(app_).placeholder_text(), "Add a note…");
}

// A window showing one input in a field of known width.
struct Field {
  kit::Entity<kit::TextInput> input;
  kit::Element render(kit::Window&, kit::Context<Field>&) {
    return kit::div().size_full().text_size(13).line_height(18).child(
        kit::div().w(300).child(kit::view(input)));
  }
};

TEST_F(TextInputs, AreaGrowsFromTwoToFourteenLines) {
  // One line is raised to the minimum of 2 and thirty are held at 14.
  const struct {
    int lines_typed;
    int shown;
  } cases[] = {{1, 2}, {2, 2}, {5, 5}, {14, 14}, {30, 14}};
  for (const auto& c : cases) {
    std::string typed = "line";
    // Counting starts at 1 because the text already holds a line: 5 typed lines means four breaks
    // added.
    for (int i = 1; i < c.lines_typed; ++i) typed += "\nline";
    const auto note = area(typed);
    kit::WindowOptions options;
    options.size = {400, 400};
    kit::Window& window = app_.open_window(options, [&](kit::Window&, kit::App& app) {
      return app.new_entity<Field>([&](kit::Context<Field>&) { return Field{note}; });
    });
    window.draw_frame();
    EXPECT_EQ(note.read(app_).visible_lines(), c.shown) << c.lines_typed;
    window.close();
  }
}

TEST_F(TextInputs, AppearanceComesFromTheTheme) {
  for (const theme::Theme& t : {theme::Theme::dark(), theme::Theme::light()}) {
    const kit::TextInputAppearance look = text::input_appearance(t);
    EXPECT_EQ(look.text, t.color(palette::kStrongText));
    EXPECT_EQ(look.placeholder, t.color(palette::kDimText));
    EXPECT_EQ(look.faint, t.color(palette::kFaintInk));
    EXPECT_EQ(look.accent, t.color(palette::kAccent));
    // The accent's own alpha is scaled, not replaced: 0.5 would give 0.14 on a light theme and
    // 0.19 on a dark one.
    EXPECT_FLOAT_EQ(look.selection.a, t.color(palette::kAccent).a * (t.is_light ? 0.28f : 0.38f));
    EXPECT_EQ(look.selection.with_alpha(1), t.color(palette::kAccent).with_alpha(1));
  }
}

}  // namespace
