/*
 * Draws an item's `ocrText` in a titled box of fixed width, centred in the window.
 * `picture_text_sheet` looks the item up on every call, so the sheet follows the library as it
 * stands at that render, and passes the text to `titled_box`, which makes the heading with `row`
 * and takes the rest of its look from the shared sheet chrome.
 */
#include "ui/overlays/overlay_standins.h"

#include <string_view>
#include <utility>

#include "kit/window.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/shell/palette.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

constexpr float kRowHeight = 30;
constexpr float kRowPadX = 10;
constexpr float kRowText = 13;
constexpr float kBoxWidth = 420;
constexpr float kBoxPad = 16;

// The label is copied into a string for the element, which then doesn't rely on the storage behind
// the view.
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

// A titled box in the middle of the window, over a dimming scrim.
Element titled_box(std::string id, std::string_view title, Element content, shell::Shell::Cx& cx) {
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

Element picture_text_sheet(shell::Shell& shell, const shell::Overlay::PictureText& sheet,
                           kit::Window&, shell::Shell::Cx& cx) {
  const model::LibraryPtr lib = shell.library(cx.app());
  const model::ItemPtr item = lib->entry(sheet.item);
  // The order matters: each test guards the dereference in the next, and together they guard the
  // one below. A missing item, absent text and empty text all give a bare `div` without box or
  // scrim.
  if (!item || !item->ocrText || item->ocrText->empty()) return div();
  return titled_box("picture-text-sheet", "Text in the Picture",
                    div().line_clamp(12).child(std::string(*item->ocrText)), cx);
}

}  // namespace overlays
