// The item toolbar: six square buttons acting on one item (open, copy, show in folder, move to a
// collection, favourite, and delete or restore), in the info panel's footer and the preview's
// dock. Every button sends a command made with the item's id and the state it was drawn with.
#include "ui/info/item_toolbar.h"

#include <optional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icons.h"

namespace info {

namespace {

using kit::div;
using kit::Element;

constexpr float kNarrowGap = 4;
// The danger button's resting border: the danger colour at this share of its own opacity.
constexpr float kDangerBorderShare = 0.45f;

std::string button_id(std::string_view prefix, std::string_view name) {
  return std::string(prefix) + "-" + std::string(name);
}

// The button that moves item `id` to the Trash: filled with the danger colour while hovered,
// its hover followed by the window.
Element trash_button(const ToolbarFrame& view, const std::string& trash_id, const std::string& id,
                     const theme::Theme& theme) {
  const bool hovered = view.button_hover == trash_id;
  const kit::Hsla danger = theme.color(palette::kDanger);
  const kit::Hsla fill = theme.color(palette::kDangerFill);
  Element button =
      div()
          .id(trash_id)
          .size(widgets::kIconButtonSize)
          .flex_none()
          .rounded(widgets::kIconButtonRadius)
          .border(1)
          .border_color(hovered ? fill : danger.opacity(kDangerBorderShare))
          .bg(hovered ? fill : theme.color(palette::kFaintWash))
          .flex_row()
          .items_center()
          .justify_center()
          .cursor_pointer()
          .on_click(click_sends(view.send, TrashItem{id}))
          .child(icons::icon("trash-bin-minimalistic", widgets::kIconButtonIcon)
                     .text_color(hovered ? theme.color(palette::kTextOnDanger) : danger));
  button = widgets::hover_fill_with(std::move(button), fill);
  button = widgets::press_fill_with(std::move(button), fill);
  auto tracked = view.tracked.get();
  tracked.push_back(trash_id);
  view.tracked.set(std::move(tracked));
  return std::move(button.on_hover(
      [send = view.send, trash_id](bool hovered, kit::Window& window, kit::App& app) {
        send(HoverButton{trash_id, hovered}, window, app);
      }));
}

}  // namespace

Element item_toolbar(const ToolbarFrame& view, std::string_view prefix, const records::Item& item,
                     bool wide, const theme::Theme& theme) {
  const std::string id = item.id;
  const std::optional<std::string> address = item.sourceURL;
  const std::optional<std::string> path =
      item.path ? std::optional<std::string>((*item.path).string()) : std::nullopt;
  const bool favourite = item.favourite;

  auto open = widgets::icon_button(button_id(prefix, "open"),
                                   address ? "arrow-up-right" : "zoom-in", theme,
                                   click_sends(view.send, OpenItem{id, address}));
  auto copy_button = widgets::icon_button(button_id(prefix, "copy"), "copy", theme,
                                          click_sends(view.send, CopyItem{id}));
  auto reveal = widgets::icon_button(button_id(prefix, "reveal"), "folder", theme,
                                     click_sends(view.send, RevealItem{path}));
  auto move = widgets::icon_button(button_id(prefix, "move"), "layers", theme,
                                   click_sends(view.send, MoveToCollection{id}));
  auto fav = widgets::icon_button(button_id(prefix, "fav"), favourite ? "heart-bold" : "heart",
                                  theme, click_sends(view.send, SetFavourite{id, !favourite}));

  Element last;
  const std::string trash_id = button_id(prefix, "trash");
  if (!item.live()) {
    last = widgets::icon_button(trash_id, "arrow-up-right", theme,
                                click_sends(view.send, RestoreItem{id}));
  } else {
    last = trash_button(view, trash_id, id, theme);
  }

  Element row = div().flex_row().items_center();
  if (wide) {
    row.w_full().justify_between();
  } else {
    row.gap(kNarrowGap);
  }
  return row.child(std::move(open))
      .child(std::move(copy_button))
      .child(std::move(reveal))
      .child(std::move(move))
      .child(std::move(fav))
      .child(std::move(last));
}

}  // namespace info
