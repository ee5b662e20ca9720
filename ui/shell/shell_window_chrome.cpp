// The window-level listeners of the library window's root (modifier changes, the header's window
// move, files dropped from the file manager), the hover tracking of its destructive buttons, and
// the stand-ins the content card and the side panels draw until their own views arrive: the info
// panel and the preview.
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/shell/palette.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_layout.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kPanelPad = 16;
constexpr float kPanelTitle = 15;
constexpr int kPanelTitleWeight = 600;

}  // namespace

Element Shell::add_window_listeners(Element root, Cx& cx) {
  root.on_modifiers_changed(cx.listener(
      [](Shell& self, const kit::ModifiersChangedEvent& e, kit::Window&, Cx& cx) {
        if (e.modifiers.command() == self.command_held) return;
        self.command_held = e.modifiers.command();
        cx.notify();
      }));
  root.on_mouse_move(
      cx.listener([](Shell& self, const kit::MouseMoveEvent& e, kit::Window& window, Cx& cx) {
        if (self.move_armed && e.pressed_button == kit::MouseButton::Left) {
          self.move_armed = false;
          window.start_window_move();
          return;
        }
        self.canvas_mouse_move(e, cx);
      }));
  root.on_mouse_up(kit::MouseButton::Left,
                   cx.listener([](Shell& self, const kit::MouseUpEvent&, kit::Window&, Cx& cx) {
                     self.move_armed = false;
                     self.canvas_mouse_up(cx);
                   }));
  return root;
}

Element Shell::track_button_hover(Element button, const std::string& id, Cx& cx) {
  auto drawn = toolbar_ids.get();
  drawn.push_back(id);
  toolbar_ids.set(std::move(drawn));
  button.on_hover([weak = cx.weak_entity(), id](bool hovered, kit::Window&, kit::App& app) {
    weak.update(app, [&](Shell& self, Cx& cx) {
      if (hovered) {
        self.button_hover = id;
      } else if (self.button_hover == id) {
        self.button_hover.reset();
      }
      cx.notify();
    });
  });
  return button;
}

Element Shell::render_info_panel(kit::Window&, Cx& cx) {
  const theme::Theme& t = current_theme(cx.app());
  const model::LibraryPtr lib = library(cx.app());
  std::optional<std::string> shown = preview;
  if (!shown && !selection.empty()) shown = selection.back();
  const model::ItemPtr item = shown ? lib->entry(*shown) : nullptr;
  return div()
      .id("info-panel")
      .w(kInfoWidth)
      .h_full()
      .p(kPanelPad)
      .flex_col()
      .child(div()
                 .id("info-title")
                 .text_size(kPanelTitle)
                 .font_weight(kPanelTitleWeight)
                 .text_color(t.color(palette::kStrongText))
                 .child(item ? item->display_title : std::string("No selection")))
      .child(item ? render_editor_fields(item->id, cx) : div());
}

}  // namespace shell
