// The window-level listeners of the library window's root (modifier changes, the header's window
// move, files dropped from the file manager), the hover tracking of its destructive buttons, and
// the stand-in the content card draws until its own view arrives: the preview.
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_layout.h"
#include "ui/views/canvas_board.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;


}  // namespace

Element Shell::add_window_listeners(Element root, Cx& cx) {
  root.on_modifiers_changed(
      cx.listener([](Shell& self, const kit::ModifiersChangedEvent& e, kit::Window&, Cx& cx) {
        if (e.modifiers.control == self.command_held) return;
        self.command_held = e.modifiers.control;
        cx.notify();
      }));
  root.on_mouse_move(
      cx.listener([](Shell& self, const kit::MouseMoveEvent& e, kit::Window& window, Cx& cx) {
        if (self.move_armed && e.pressed_button == kit::MouseButton::Left) {
          self.move_armed = false;
          window.start_window_move();
          return;
        }
        const views::BoardReply reply =
            views::canvas_mouse_move(self.body, e, self.library_model, cx.app());
        if (reply.drop_click) self.pending_click.reset();
        if (reply.redraw) cx.notify();
      }));
  root.on_mouse_up(kit::MouseButton::Left,
                   cx.listener([](Shell& self, const kit::MouseUpEvent&, kit::Window&, Cx& cx) {
                     self.move_armed = false;
                     if (views::canvas_mouse_up(self.body, self.library_model, cx.app())) {
                       cx.notify();
                     }
                   }));
  return root;
}

Element Shell::track_button_hover(Element button, const std::string& id, Cx& cx) {
  auto drawn = toolbar_ids.get();
  drawn.push_back(id);
  toolbar_ids.set(std::move(drawn));
  button.on_hover([weak = cx.weak_entity(), id](bool hovered, kit::Window&, kit::App& app) {
    weak.update(app, [&](Shell& self, Cx& cx) { self.hover_button(id, hovered, cx); });
  });
  return button;
}

void Shell::hover_button(const std::string& id, bool hovered, Cx& cx) {
  if (hovered) {
    button_hover = id;
  } else if (button_hover == id) {
    button_hover.reset();
  }
  cx.notify();
}

}  // namespace shell
