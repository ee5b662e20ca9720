// The shared box of the window's inline editors (rename, note and tag inputs): accent border,
// text-field fill, and presses kept from reaching what lies beneath.
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/shell/palette.h"
#include "ui/shell/themed_inputs.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kFieldMinHeight = 30;
constexpr float kFieldPadX = 8;
constexpr float kFieldRadius = 7;
constexpr float kFieldText = 13.5f;

}  // namespace

Element editor_box(std::string id, const kit::Entity<kit::TextInput>& input,
                   const theme::Theme& t) {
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
      .on_mouse_down(kit::MouseButton::Left,
                     [](const kit::MouseDownEvent&, kit::Window& window, kit::App&) {
                       window.stop_propagation();
                     })
      .child(div().flex_1().min_w(0).child(kit::view(input)));
}

}  // namespace shell
