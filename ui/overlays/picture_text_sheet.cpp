/*
 * Sizes a floating text panel, places it beside an anchor point and builds its elements, with one
 * height limit shared by all three steps. `picture_text_sheet` takes that limit from
 * `picture_text_height`, and `picture_text_origin` calls the same function, so size and place
 * agree. The text is measured before the scroll box is built, because the box's height comes from
 * that measurement. Nothing is kept here between renders: the scroll position belongs to the slot
 * frame's handle, and clicks leave through its `Send`.
 */
#include "ui/overlays/picture_text_sheet.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ui/core/palette.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/views/scroll_frame.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/widgets.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

// The room the window keeps above and below the panel when it sizes it.
constexpr float kHeightMargin = kPictureTextTop + 16;
constexpr float kRadius = 12;
constexpr float kHeaderHeight = 48;
constexpr float kHeaderPadLeft = 16;
constexpr float kHeaderPadRight = 10;
constexpr float kHeaderGap = 6;
constexpr float kTitleSize = 13.5f;
constexpr int kTitleWeight = 600;
// The text box is this much shorter than the panel's limit (the header and its border).
constexpr float kBodyInset = 50;
constexpr float kBodyPadY = 14;
constexpr float kBodyPadX = 16;
constexpr float kBodyText = 13;
constexpr float kBodyLine = 20;

}  // namespace

// A window 500 high gives 500 − 68 = 432; one 800 high gives 732, cut to 560; one 200 high gives
// 132, raised to 160, so in a very low window the limit can exceed the room.
float picture_text_height(float window_height) {
  return std::clamp(window_height - kHeightMargin, kPictureTextMinHeight, kPictureTextMaxHeight);
}

// For an anchor at (700, 300) in a 1000 × 800 window with the info panel shown, the left is 700 −
// 360 − 16 = 324; the top would be 300 − 280 = 20 and is raised to 52.
kit::Point picture_text_origin(kit::Point at, kit::Size window, bool info_visible) {
  const float h = picture_text_height(window.height);
  // The `max` keeps the upper bound from falling below the lower one in a narrow window, since
  // `std::clamp` is undefined when its bounds are reversed.
  const float right =
      std::max(window.width - kPictureTextWidth - kPictureTextEdge, kPictureTextEdge);
  // Treats an anchor under the info panel as if it sat on that panel's left edge, so the sheet
  // opens wholly beside it.
  const float x = info_visible ? std::min(at.x, window.width - kPictureTextInfoWidth) : at.x;
  const float left =
      std::clamp(x - kPictureTextWidth - kPictureTextAnchorGap, kPictureTextEdge, right);
  // Guards the vertical clamp in the same way: in a low window both bounds become the header's 52.
  // The limit `h` stands for the panel's height, so the position does not depend on the length of
  // the text.
  const float bottom = std::max(window.height - h - kPictureTextEdge, kPictureTextTop);
  const float top = std::clamp(at.y - h / 2, kPictureTextTop, bottom);
  return {left, top};
}

Element picture_text_sheet(const SlotFrame& slot, const Overlay::PictureText& sheet,
                           kit::Size window, kit::TextSystem& text_system) {
  // Looked up by id on each render, so an item that has left the library simply gives no sheet.
  // `text` below refers into this item, which must stay in scope until the elements are built.
  const records::ItemPtr item = slot.frame.library->entry(sheet.item);
  if (!item || !item->ocrText || item->ocrText->empty()) return div();
  const std::string& text = *item->ocrText;

  const theme::Theme& t = slot.frame.theme;
  const float h = picture_text_height(window.height);
  const kit::Point origin = picture_text_origin(sheet.at, window, slot.info_visible);

  Element header = div()
                       .id("picture-text-header")
                       .flex_row()
                       .flex_none()
                       .items_center()
                       .h(kHeaderHeight)
                       .pl(kHeaderPadLeft)
                       .pr(kHeaderPadRight)
                       .gap(kHeaderGap)
                       .border_b(1)
                       .border_color(t.color(palette::kFaintInk))
                       .child(div()
                                  .flex_1()
                                  .min_w(0)
                                  .text_size(kTitleSize)
                                  .font_weight(kTitleWeight)
                                  .text_color(t.color(palette::kStrongText))
                                  .child("Text in Picture"))
                       .child(widgets::focusable(
                           widgets::icon_button("picture-text-copy", "copy", t,
                                                click_sends(slot.send, CopyPictureText{text})),
                           "picture-text-copy", t))
                       .child(widgets::focusable(
                           widgets::icon_button("picture-text-close", "close", t,
                                                dismiss_on_click(slot.send)),
                           "picture-text-close", t));

  // The text box is as tall as the wrapped text, up to the panel's limit; the text is measured
  // here because the panel itself has no height for the scroll frame to fill.
  kit::TextStyle style;
  style.font_size = kBodyText;
  style.line_height = kit::LineHeight{false, kBodyLine};
  // The wrap width must match what the body gets when drawn: 360 less 16 of padding on each side
  // and the panel's border of 1 on each side, so 326. A different width would wrap the lines
  // differently and give a wrong height.
  const float text_height =
      text_system.measure(text, style, kPictureTextWidth - 2 * kBodyPadX - 2, 0).height;
  // A text 200 high gives a body of 200 + 28 = 228; at a limit of 560 the body stops growing at
  // 510 and the rest is reached by scrolling.
  const float body_height = std::min(text_height + 2 * kBodyPadY, h - kBodyInset);

  const kit::ScrollHandle& handle = slot.picture_text_scroll;
  Element scroller = div()
                         .id("picture-text-scroll")
                         .size_full()
                         .max_h(h - kBodyInset)
                         .overflow_y_scroll()
                         .track_scroll(handle)
                         .p_y(kBodyPadY)
                         .p_x(kBodyPadX)
                         .text_size(kBodyText)
                         .line_height(kBodyLine)
                         .text_color(t.color(palette::kStrongText))
                         .child(div().id("picture-text-body").child(text));
  Element body =
      div()
          .flex_col()
          .flex_none()
          .h(body_height)
          .child(scroll::scroll_frame("picture-text", handle, false, t, std::move(scroller)));

  Element panel = div()
                      .id("picture-text")
                      .absolute()
                      .left(origin.x)
                      .top(origin.y)
                      .w(kPictureTextWidth)
                      .max_h(h)
                      .rounded(kRadius)
                      .bg(t.color(palette::kMenuSurface))
                      .border(1)
                      .border_color(t.color(palette::kFaintInk))
                      .shadow(widgets::float_shadow(t.color(palette::kShadow)))
                      .overflow_hidden()
                      .flex_col()
                      .occlude()
                      .child(std::move(header))
                      .child(std::move(body));
  // The layer fills the window so that the scrim covers everything, and the panel comes after the
  // scrim to lie above it. Only the panel is animated in.
  return div()
      .id("picture-text-layer")
      .absolute()
      .inset(0)
      .child(plain_scrim(false, t, slot.send))
      .child(appear(std::move(panel), slot.frame, kPictureTextIn));
}

}  // namespace overlays
