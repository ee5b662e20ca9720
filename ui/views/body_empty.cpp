// The workspace's empty state: what the route would hold, and for the routes things can be
// added to, buttons that bring things in (the Orlith library only into a wholly empty library).
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "library/orlith.h"
#include "ui/core/palette.h"
#include "ui/views/body.h"
#include "ui/views/body_texts.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace views {

namespace {

using kit::div;
using kit::Element;

constexpr float kGap = 10;
constexpr float kPadBottom = 120;
constexpr float kIconSize = 34;
constexpr float kTitleTop = 8;
constexpr float kTitleSize = 16;
constexpr int kTitleWeight = 600;
constexpr float kLineSize = 13;
constexpr float kButtonsTop = 14;
constexpr float kButtonsGap = 8;
constexpr float kButtonHeight = 32;
constexpr float kButtonPadX = 14;
constexpr float kButtonRadius = 7;
constexpr float kButtonText = 13;
constexpr int kButtonWeight = 500;

}  // namespace

// The id and label are the caller's, and so is the click: the button comes back without a handler,
// and render_empty chains on_click to the result. Both variants share size and text metrics and
// differ in fill, border and hover.
Element empty_button(std::string id, std::string_view label, bool primary, const theme::Theme& t) {
  auto button = div()
                    .id(std::move(id))
                    .h(kButtonHeight)
                    .p_x(kButtonPadX)
                    .rounded(kButtonRadius)
                    .flex_row()
                    .items_center()
                    .cursor_pointer()
                    .text_size(kButtonText)
                    .font_weight(kButtonWeight)
                    .child(std::string(label));
  if (primary) {
    // Lightness 1 at full alpha is white, fixed here and not taken from the theme, unlike the
    // other colours of the button.
    button.bg(t.color(palette::kAccentFill)).text_color(kit::hsla(0, 0, 1, 1));
    return widgets::hover_dim(std::move(button));
  }
  button.bg(t.color(palette::kFaintWash))
      .border(1)
      .border_color(t.color(palette::kHairline))
      .text_color(t.color(palette::kStrongText));
  return widgets::hover_fill(std::move(button), t, palette::kStrongWash);
}

// Builds a centred column of icon, title and line, then adds the row of buttons if the route's
// texts ask for one. The bottom padding lifts the centred content above the true middle.
Element render_empty(const ViewFrame& view) {
  const theme::Theme& t = view.frame.theme;
  const records::Library& lib = *view.frame.library;
  const views::EmptyTexts texts = views::empty_texts(view.route);
  auto column = div()
                    .id("empty")
                    .size_full()
                    .flex_col()
                    .items_center()
                    .justify_center()
                    .gap(kGap)
                    .pb(kPadBottom)
                    .child(icons::icon("sparkles", kIconSize).text_color(t.color(palette::kGreyText)))
                    .child(div()
                               .mt(kTitleTop)
                               .text_size(kTitleSize)
                               .font_weight(kTitleWeight)
                               .text_color(t.color(palette::kStrongText))
                               .child(texts.title))
                    .child(div()
                               .text_size(kLineSize)
                               .text_color(t.color(palette::kGreyText))
                               .child(texts.line));
  // Routes whose texts want no buttons end here, so default_root is not asked for them.
  if (!texts.buttons) return column;

  auto buttons = div().flex_row().mt(kButtonsTop).gap(kButtonsGap);
  // An empty route is not enough: the library itself must list no items, and a default root must
  // be found. The size test stands first, so a library with items skips the lookup, which would
  // otherwise run each time the empty state is drawn.
  const bool offer_orlith = lib.items().size() == 0 && orlith::default_root().has_value();
  if (offer_orlith) {
    // The handler captures its own copy of `send`, because a click arrives after this function has
    // returned and `view` is only a reference to the caller's frame.
    buttons.child(empty_button("empty-import-orlith", "Bring in your Orlith library", true, t)
                      .on_click([send = view.send](const kit::ClickEvent&, kit::Window& window,
                                                   kit::App& app) {
                        send(ImportOrlith{}, window, app);
                      }));
  }
  // Exactly one button is primary: this one takes the accent fill when the Orlith button is
  // absent, and steps back to the faint wash when it is present.
  buttons.child(empty_button("empty-import-files", "Add Files…", !offer_orlith, t)
                    .on_click([send = view.send](const kit::ClickEvent&, kit::Window& window,
                                                 kit::App& app) {
                      send(ImportFiles{}, window, app);
                    }));
  // Paste is never primary, whichever of the buttons before it leads.
  buttons.child(empty_button("empty-paste", "Paste", false, t)
                    .on_click([send = view.send](const kit::ClickEvent&, kit::Window& window,
                                                 kit::App& app) { send(Paste{}, window, app); }));
  return column.child(std::move(buttons));
}

}  // namespace views
