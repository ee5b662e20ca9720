/*
 * Makes text inputs coloured from the application's theme, empties them, and draws the box around
 * an editor's field. Both makers take their colours from current_theme at the moment of creation,
 * whereas editor_box uses the theme its caller passes. The inputs are entities, so later changes
 * go through update, as in clear_input.
 */
#include "ui/widgets/themed_inputs.h"

#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/widgets/text.h"

namespace widgets {

namespace {

using kit::div;
using kit::Element;

constexpr float kFieldMinHeight = 30;
constexpr float kFieldPadX = 8;
constexpr float kFieldRadius = 7;
constexpr float kFieldText = 13.5f;

constexpr const char* kNotePlaceholder = "Add a note\u2026";

}  // namespace

const theme::Theme& current_theme(const kit::App& app) {
  // Static because the function returns a reference, which must outlive the call. It is built
  // once, on the first call, even when the application has a theme set.
  static const theme::Theme fallback = theme::Theme::dark();
  if (auto* t = app.try_global<theme::Theme>()) return *t;
  return fallback;
}

kit::Entity<kit::TextInput> text_input(kit::App& app, const std::string& initial,
                                       const std::string& placeholder) {
  const kit::TextInputAppearance colours = text::input_appearance(current_theme(app));
  // The handler captures by reference: `initial`, `placeholder` and `colours` need to live only
  // until new_entity has run it.
  return app.new_entity<kit::TextInput>([&](kit::Context<kit::TextInput>& cx) {
    kit::TextInput input(cx);
    input.placeholder(placeholder).appearance(colours).initial_text(initial);
    return input;
  });
}

kit::Entity<kit::TextInput> note_input(kit::App& app, const std::string& initial) {
  const kit::TextInputAppearance colours = text::input_appearance(current_theme(app));
  return app.new_entity<kit::TextInput>([&](kit::Context<kit::TextInput>& cx) {
    return text::new_area_input(cx, initial, kNotePlaceholder, colours);
  });
}

void clear_input(kit::App& app, const kit::Entity<kit::TextInput>& input) {
  // The update supplies the input's own context, which set_text needs.
  input.update(app,
               [](kit::TextInput& in, kit::Context<kit::TextInput>& icx) { in.set_text("", icx); });
}

Element editor_box(std::string id, const kit::Entity<kit::TextInput>& input,
                   const theme::Theme& t) {
  // The press handler keeps a left press in the field from reaching the elements around it. The
  // inner div takes the remaining width, and its zero minimum lets it become narrower than its
  // content, so long text does not widen the box.
  return div()
      .id(std::move(id))
      .w_full()
      .min_h(kFieldMinHeight)
      .p_x(kFieldPadX)
      .rounded(kFieldRadius)
      .bg(t.color(palette::kTextFieldBackground))
      .border(1)
      .border_color(t.color(palette::kAccent))
      .flex_row()
      .items_center()
      .text_size(kFieldText)
      .text_color(t.color(palette::kStrongText))
      .cursor_text()
      .on_mouse_down(kit::MouseButton::Left, [](const kit::MouseDownEvent&, kit::Window& window,
                                                kit::App&) { window.stop_propagation(); })
      .child(div().flex_1().min_w(0).child(kit::view(input)));
}

}  // namespace widgets
