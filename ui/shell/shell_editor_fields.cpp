// The field boxes of the window's inline editors on the info panel: the rename, note and tag
// inputs of the shown item, each in the shared editor box (accent border, text-field fill) that
// keeps presses from reaching what lies beneath.
#include <string>

#include "kit/window.h"
#include "ui/shell/palette.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kFieldMinHeight = 30;
constexpr float kFieldPadX = 8;
constexpr float kFieldRadius = 7;
constexpr float kFieldText = 13.5f;
constexpr float kNotePadY = 6;
constexpr float kNoteText = 13;
constexpr float kNoteLineHeight = 19;
constexpr float kFieldGap = 8;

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

Element Shell::render_editor_fields(const std::string& shown, Cx& cx) {
  const theme::Theme& t = current_theme(cx.app());
  Element column = div().id("info-editors").w_full().flex_col().gap(kFieldGap);
  if (rename && rename->target == RenameTarget{RenameTarget::Item{shown}}) {
    column.child(editor_box("info-rename", rename->input, t));
  }
  if (note_editor && note_editor->item == shown) {
    column.child(editor_box("info-note-editor", note_editor->input, t)
                     .p_y(kNotePadY)
                     .text_size(kNoteText)
                     .line_height(kNoteLineHeight));
  }
  if (tag_editor && tag_editor->item == shown) {
    column.child(editor_box("info-tag-editor", tag_editor->input, t));
  }
  return column;
}

}  // namespace shell
