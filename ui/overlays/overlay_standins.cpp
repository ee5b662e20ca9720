#include "ui/overlays/overlay_standins.h"

#include <string_view>
#include <utility>

#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/shell/palette.h"
#include "ui/shell/route.h"
#include "ui/widgets/widgets.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

constexpr float kMenuWidth = 236;
constexpr float kMenuPad = 6;
constexpr float kMenuRadius = 12;
constexpr float kMenuTop = 48;
constexpr float kMoreMenuRight = 46;
constexpr float kRowHeight = 30;
constexpr float kRowPadX = 10;
constexpr float kRowText = 13;
constexpr float kSeparatorMargin = 5;
constexpr float kBoxWidth = 420;
constexpr float kBoxPad = 16;

Element row(std::string id, std::string_view label, const theme::Theme& t) {
  return div()
      .id(std::move(id))
      .flex_row()
      .items_center()
      .h(kRowHeight)
      .p_x(kRowPadX)
      .text_size(kRowText)
      .text_color(t.color(palette::kStrongText))
      .child(std::string(label));
}

template <class A>
Element action_row(std::string id, std::string_view label, const theme::Theme& t) {
  return row(std::move(id), label, t)
      .cursor_pointer()
      .on_click([](const kit::ClickEvent&, kit::Window& window, kit::App&) {
        window.dispatch_action(A{});
      });
}

Element separator(const theme::Theme& t) {
  return div().h(1).mt(kSeparatorMargin).mb(kSeparatorMargin).bg(t.color(palette::kFaintInk));
}

// A titled box in the middle of the window, over a dimming scrim.
Element titled_box(std::string id, std::string_view title, Element content,
                   shell::Shell::Cx& cx) {
  const theme::Theme& t = shell::current_theme(cx.app());
  return div()
      .absolute()
      .inset(0)
      .child(plain_scrim(true, cx))
      .child(centring_layer().child(sheet_chrome(div()
                                                     .id(std::move(id))
                                                     .flex_col()
                                                     .w(kBoxWidth)
                                                     .p(kBoxPad)
                                                     .gap(kBoxPad)
                                                     .child(row("box-title", title, t))
                                                     .child(std::move(content)),
                                                 t)));
}

}  // namespace

Element menu_list(const theme::Theme& theme, std::vector<Element> elements) {
  auto box = div()
                 .flex_col()
                 .w(kMenuWidth)
                 .gap(1)
                 .p(kMenuPad)
                 .rounded(kMenuRadius)
                 .bg(theme.color(palette::kMenuSurface))
                 .border(1)
                 .border_color(theme.color(palette::kFaintInk))
                 .shadow(widgets::float_shadow(theme.color(palette::kShadow)))
                 .occlude();
  for (Element& e : elements) box.child(std::move(e));
  return box;
}

Element menu_frame(const shell::Shell&, const theme::Theme& theme, std::vector<Element> elements,
                   float right) {
  return menu_list(theme, std::move(elements)).absolute().top(kMenuTop).right(right);
}

std::vector<Element> plus_menu_rows(const theme::Theme& t, bool with_orlith) {
  std::vector<Element> out;
  out.push_back(action_row<lib::ImportFiles>("plus-files", "Add Files…", t));
  out.push_back(action_row<lib::PasteItems>("plus-paste", "Paste", t));
  out.push_back(action_row<lib::CaptureScreenshot>("plus-shot", "Capture Screenshot", t));
  out.push_back(action_row<lib::NewNote>("plus-note", "New Note", t));
  out.push_back(separator(t));
  out.push_back(action_row<lib::NewCollection>("plus-collection", "New Collection", t));
  if (with_orlith) {
    out.push_back(action_row<lib::ImportOrlith>("plus-orlith", "Import from Orlith", t));
  }
  return out;
}

std::vector<Element> item_menu(shell::Shell&, const std::vector<std::string>& ids,
                               const model::Library&, const theme::Theme& t, shell::Shell::Cx&) {
  std::vector<Element> out;
  out.push_back(row("ctx-move", "Move to Collection…", t));
  out.push_back(row("ctx-fav", "Favourite", t));
  out.push_back(row("ctx-hide", "Hide from the All View", t));
  out.push_back(separator(t));
  out.push_back(row("ctx-trash", ids.size() == 1 ? "Move to Trash" : "Move All to Trash", t));
  return out;
}

std::vector<Element> collection_menu(shell::Shell&, const std::string& id,
                                     const model::Library& library, const theme::Theme& t,
                                     shell::Shell::Cx&) {
  std::vector<Element> out;
  const model::Collection* collection = library.collection(id);
  if (!collection || !collection->live()) return out;
  out.push_back(row("ctx-col-open", "Open", t));
  out.push_back(row("ctx-col-rename", "Rename…", t));
  out.push_back(row("ctx-col-new", "New Collection Inside", t));
  out.push_back(row("ctx-col-pin", "Pin to Top", t));
  out.push_back(row("ctx-col-top", "Move to Top Level", t));
  out.push_back(row("ctx-col-delete", "Delete Collection", t));
  return out;
}

Element more_menu(shell::Shell& shell, kit::Window&, shell::Shell::Cx& cx) {
  const theme::Theme& t = shell::current_theme(cx.app());
  std::vector<Element> rows;
  rows.push_back(row("menu-view-Cards", "Cards", t));
  rows.push_back(row("menu-view-List", "List", t));
  rows.push_back(row("menu-shortcuts", "Keyboard Shortcuts", t));
  rows.push_back(row("menu-settings", "Settings…", t));
  return div()
      .absolute()
      .inset(0)
      .child(plain_scrim(false, cx))
      .child(menu_frame(shell, t, std::move(rows), kMoreMenuRight));
}

Element picker(shell::Shell& shell, kit::Window&, float, float, shell::Shell::Cx& cx) {
  if (!shell.picker) return div();
  return titled_box("picker-sheet", "Move to Collection", kit::view(shell.picker->input),
                    cx);
}

Element picture_text_sheet(shell::Shell& shell, const shell::Overlay::PictureText& sheet,
                           kit::Window&, shell::Shell::Cx& cx) {
  const model::LibraryPtr lib = shell.library(cx.app());
  const model::ItemPtr item = lib->entry(sheet.item);
  if (!item || !item->ocrText || item->ocrText->empty()) return div();
  return titled_box("picture-text-sheet", "Text in the Picture",
                    div().line_clamp(12).child(std::string(*item->ocrText)), cx);
}

}  // namespace overlays
