// The library window's 52 px header under the window manager's title bar: the sidebar toggle and
// the history buttons, the page title (the route, and the previewed item after a crumb), and the
// action buttons. A press on its empty parts arms a window move; a double click runs the
// title bar's double-click action.
#include <memory>
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/core/palette.h"
#include "ui/media/rolling_text.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_layout.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kPadLeft = 16;
constexpr float kPadRight = 12;
constexpr float kHeaderGap = 16;
constexpr float kNavGap = 8;
constexpr float kHistoryGap = 2;
constexpr float kActionsGap = 6;
constexpr float kTitleGap = 6;
constexpr float kTitleSize = 13;
constexpr int kTitleWeight = 500;
constexpr float kButtonSize = 28;
constexpr float kButtonRadius = 7;
constexpr float kButtonIcon = 16;
constexpr float kButtonPressAlpha = 0.14f;
constexpr float kDimmedOpacity = 0.3f;
constexpr float kEmptyTrashPadX = 12;
constexpr float kEmptyTrashText = 12.5f;
constexpr int kEmptyTrashWeight = 500;

// Keeps a left press on `e` from reaching the header beneath, whose handler would arm a window
// move, or on a second quick click run the title bar's double-click action. Put on a whole group,
// it covers the gaps between its buttons too.
void stop_left_press(Element& e) {
  e.on_mouse_down(kit::MouseButton::Left, [](const kit::MouseDownEvent&, kit::Window& window,
                                             kit::App&) { window.stop_propagation(); });
}

// A round header button showing `icon`; `lit` while what it toggles is shown.
Element header_button(std::string id, std::string_view icon, const theme::Theme& t, bool lit) {
  // Sets looks only: the caller adds the click handler, and the group the button is placed in
  // stops its press.
  auto button = div()
                    .id(std::move(id))
                    .size(kButtonSize)
                    .flex_none()
                    .rounded(kButtonRadius)
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .cursor_pointer()
                    .text_color(t.color(palette::kSecondaryText))
                    .when(lit, [&](Element& e) { e.bg(t.color(palette::kFaintInkWash)); });
  // The hover fill is the same wash as the `lit` one, so pointing at a lit button does not change
  // its fill; the press colour still shows.
  button = widgets::hover_fill(std::move(button), t, palette::kFaintInkWash);
  button = widgets::press_sink_with(std::move(button),
                                    t.color(palette::kInk).with_alpha(kButtonPressAlpha));
  button.child(icons::icon(icon, kButtonIcon));
  return button;
}

// The route's title, and with a preview open a crumb back to it and the item's title.
Element render_title(Shell& shell, const theme::Theme& t, const records::Library& lib,
                     Shell::Cx& cx) {
  // The title takes the width left between the navigation and the actions, neither of which
  // shrinks. The zero minimum width lets it become narrower than its text, so that the titles
  // inside can be cut short.
  auto title = div()
                   .id("header-title")
                   .flex_1()
                   .min_w(0)
                   .flex_row()
                   .items_center()
                   .gap(kTitleGap)
                   .text_size(kTitleSize)
                   .font_weight(kTitleWeight);
  // The titles roll when they change (rolling_text.h).
  const bool still = !shell.animations_on();
  // Built before the preview is looked up because both outcomes show it: as the plain title, or
  // inside the crumb. The "title-route" key stays the same in both.
  auto route_title =
      shell.title_rolls
          .roll_text("title-route", std::make_shared<const std::string>(shell.route.title(lib)),
                     still, 1, cx.app().now())
          .truncate();
  // Null without a preview, and also when the library has no entry for the previewed id; the
  // header then shows the route alone.
  const records::ItemPtr item = shell.media.preview ? lib.entry(*shell.media.preview) : nullptr;
  if (!item) {
    // The next preview's title shows without a roll.
    if (shell.title_rolls.holds("title-item")) shell.title_rolls.forget("title-item");
    title.child(route_title.min_w(0).text_color(t.color(palette::kStrongText)));
    return title;
  }
  // The crumb keeps its full width, while the item's title after it has a zero minimum width and
  // is truncated, so a long item title gives way first.
  auto crumb = div()
                   .id("header-route-crumb")
                   .flex_none()
                   .cursor_pointer()
                   .text_color(t.color(palette::kGreyText))
                   .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                            Shell::Cx& cx) { self.close_preview(true, cx); }))
                   .child(std::move(route_title));
  // Only the crumb stops presses, as it is the clickable part; a press on the rest of the title
  // still reaches the header and can arm a window move.
  stop_left_press(crumb);
  crumb = widgets::hover_text_with(std::move(crumb), t.color(palette::kStrongText));
  // The item's title rolls in the direction of the last preview step (`step_direction`), whereas
  // the route's title passes a fixed 1.
  title.child(std::move(crumb))
      .child(div().flex_none().text_color(t.color(palette::kDimText)).child("/"))
      .child(shell.title_rolls
                 .roll_text("title-item", std::make_shared<const std::string>(item->display_title),
                            still, shell.media.step_direction, cx.app().now())
                 .min_w(0)
                 .truncate()
                 .text_color(t.color(palette::kStrongText)));
  return title;
}

// The sidebar toggle and the history buttons; back closes a preview first.
Element header_navigation(const Shell& shell, const theme::Theme& t, Shell::Cx& cx) {
  using Cx = Shell::Cx;
  auto back = header_button("navigate-back", "alt-arrow-left", t, false);
  // The preview is checked at the click, not when the button was drawn, so the choice follows the
  // state of that moment.
  back.on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
    if (self.media.preview) {
      self.close_preview(true, cx);
    } else {
      self.back(cx);
    }
  }));
  // Dimming changes only the look: the click handler stays attached and still calls through. The
  // default cursor has to be set after header_button, which sets the pointer.
  if (shell.back_dimmed()) back.opacity(kDimmedOpacity).cursor_default();
  auto forward = header_button("navigate-forward", "alt-arrow-right", t, false);
  forward.on_click(cx.listener(
      [](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) { self.forward(cx); }));
  if (!shell.can_go_forward()) forward.opacity(kDimmedOpacity).cursor_default();

  auto toggle = header_button("sidebar-toggle", "sidebar", t, shell.sidebar.sidebar_visible);
  toggle.on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
    self.set_sidebar_visible(!self.sidebar.sidebar_visible, cx);
  }));
  auto navigation = div()
                        .id("header-navigation")
                        .flex_none()
                        .flex_row()
                        .items_center()
                        .gap(kNavGap)
                        .child(std::move(toggle))
                        .child(div()
                                   .flex_row()
                                   .items_center()
                                   .gap(kHistoryGap)
                                   .child(std::move(back))
                                   .child(std::move(forward)));
  // Stops presses for the toggle, both history buttons and the gaps between them in one place.
  stop_left_press(navigation);
  return navigation;
}

// Empty Trash, shown in the trash while it holds items.
Element empty_trash_button(Shell& shell, const theme::Theme& t, Shell::Cx& cx) {
  // `hot` switches the text to the colour meant for the danger fill. The hover fill below paints
  // only the background, so the text needs this tracked state and a redraw.
  const bool hot = shell.button_hover == "empty-trash";
  auto empty =
      div()
          .id("empty-trash")
          .h(kButtonSize)
          .p_x(kEmptyTrashPadX)
          .rounded(kButtonRadius)
          .flex_row()
          .items_center()
          .cursor_pointer()
          .text_size(kEmptyTrashText)
          .font_weight(kEmptyTrashWeight)
          .text_color(t.color(hot ? palette::kTextOnDanger : palette::kDanger))
          .when(hot, [&](Element& e) { e.bg(t.color(palette::kDangerFill)); })
          .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window& window,
                                   Shell::Cx& cx) { self.confirm_empty_trash(window, cx); }))
          .child("Empty Trash");
  empty = widgets::hover_fill_with(std::move(empty), t.color(palette::kDangerFill));
  // The name given here must match the one compared with `button_hover` above, or `hot` would not
  // follow this button.
  return shell.track_button_hover(std::move(empty), "empty-trash", cx);
}

// The action buttons: adding, searching, the more menu and the info panel's toggle.
Element header_actions(Shell& shell, const records::LibraryPtr& lib, const theme::Theme& t,
                       Shell::Cx& cx) {
  using Cx = Shell::Cx;
  auto actions = div().id("header-actions").flex_none().flex_row().items_center().gap(kActionsGap);
  stop_left_press(actions);
  // The count is taken as the header is drawn; confirm_empty_trash counts again on the click,
  // since the Trash may have been emptied in between.
  if (shell.route.is<views::Route::Trash>() && views::sidebar_counts(lib).trash > 0) {
    actions.child(empty_trash_button(shell, t, cx));
  }
  auto add = header_button("add", "plus", t, false);
  add.on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
    // A second click closes the menu. There is one overlay value for the window, so opening this
    // menu replaces whichever other overlay was open.
    self.overlays.overlay =
        self.overlays.overlay == overlays::Overlay{overlays::Overlay::PlusMenu{}}
            ? overlays::Overlay{}
            : overlays::Overlay::PlusMenu{};
    cx.notify();
  }));
  auto search = header_button("search", "magnifer", t, false);
  search.on_click([](const kit::ClickEvent&, kit::Window& window, kit::App&) {
    // Sent as an action through the window instead of calling the Shell, so this handler needs no
    // listener bound to it.
    window.dispatch_action(core::Search{});
  });
  auto more = header_button("more", "more-horizontal", t, false);
  more.on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
    // Toggles as the add button does, on the same overlay value: with the plus menu open, a click
    // here swaps it for this one.
    self.overlays.overlay =
        self.overlays.overlay == overlays::Overlay{overlays::Overlay::MoreMenu{}}
            ? overlays::Overlay{}
            : overlays::Overlay::MoreMenu{};
    cx.notify();
  }));
  // Lit from `info_visible`, which begin_note, begin_tags and renaming an item also set, so the
  // button can light up without being clicked.
  auto info_toggle = header_button("info-toggle", "split-columns", t, shell.info.info_visible);
  info_toggle.on_click(cx.listener(
      [](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) { self.toggle_info(cx); }));
  actions.child(std::move(add))
      .child(std::move(search))
      .child(std::move(more))
      .child(std::move(info_toggle));
  return actions;
}

}  // namespace

Element Shell::render_header(const theme::Theme& t, kit::Window&, Cx& cx) {
  // Held for the whole render, so the title and the actions are drawn from the same library.
  const records::LibraryPtr lib = library(cx.app());
  Element navigation = header_navigation(*this, t, cx);
  Element actions = header_actions(*this, lib, t, cx);
  // The press handler sits on the whole header and gets the left presses its children did not
  // stop. A press outside the header disarms the move, so an old press cannot leave it armed.
  return div()
      .id("app-header")
      .w_full()
      .h(kHeaderHeight)
      .flex_none()
      .flex_row()
      .items_center()
      .pl(kPadLeft)
      .pr(kPadRight)
      .gap(kHeaderGap)
      .on_mouse_down(
          kit::MouseButton::Left,
          cx.listener([](Shell& self, const kit::MouseDownEvent& e, kit::Window& window, Cx&) {
            // The first press of a double click has count 1 and arms the move; the second has
            // count 2 and must disarm it before the title bar's action runs, or the window could
            // also start to move.
            if (e.click_count >= 2) {
              self.move_armed = false;
              window.titlebar_double_click();
            } else {
              // Only sets the flag; the press by itself moves nothing.
              self.move_armed = true;
            }
          }))
      .on_mouse_down_out(cx.listener([](Shell& self, const kit::MouseDownEvent&, kit::Window&,
                                        Cx&) { self.move_armed = false; }))
      .child(std::move(navigation))
      .child(render_title(*this, t, *lib, cx))
      .child(std::move(actions));
}

}  // namespace shell
