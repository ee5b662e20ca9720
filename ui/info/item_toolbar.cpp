// The item toolbar: six square buttons acting on one item (open, copy, show in folder, move to a
// collection, favourite, and delete or restore), in the info panel's footer and the preview's
// dock. Every handler captures the item's id and the state the button was drawn with.
#include "ui/info/item_toolbar.h"

#include <optional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/desktop/copy.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icons.h"

namespace info {

namespace {

using kit::div;
using kit::Element;
using shell::Shell;

constexpr float kNarrowGap = 4;
// The danger button's resting border: the danger colour at this share of its own opacity.
constexpr float kDangerBorderShare = 0.45f;

std::string button_id(std::string_view prefix, std::string_view name) {
  return std::string(prefix) + "-" + std::string(name);
}

template <class F>
void update_model(const kit::Entity<model::LibraryModel>& entity, kit::App& app, F&& f) {
  entity.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) { f(m, mcx); });
}

// The button that moves item `id` to the Trash: filled with the danger colour while hovered.
Element trash_button(Shell& shell, const std::string& trash_id, const std::string& id,
                     const theme::Theme& theme, Cx& cx) {
  const bool hovered = shell.button_hover == trash_id;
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
          .on_click(cx.listener([id](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
            update_model(
                self.library_model, cx.app(),
                [&](model::LibraryModel& m, model::ModelContext& mcx) { m.trash({id}, mcx); });
            self.media.preview.reset();
            cx.notify();
          }))
          .child(icons::icon("trash-bin-minimalistic", widgets::kIconButtonIcon)
                     .text_color(hovered ? theme.color(palette::kTextOnDanger) : danger));
  button = widgets::hover_fill_with(std::move(button), fill);
  button = widgets::press_fill_with(std::move(button), fill);
  return shell.track_button_hover(std::move(button), trash_id, cx);
}

}  // namespace

Element item_toolbar(Shell& shell, std::string_view prefix, const records::Item& item, bool wide,
                     const theme::Theme& theme, Cx& cx) {
  const std::string id = item.id;
  const std::optional<std::string> address = item.sourceURL;
  const std::optional<std::string> path =
      item.path ? std::optional<std::string>((*item.path).string()) : std::nullopt;
  const bool favourite = item.favourite;

  auto open = widgets::icon_button(
      button_id(prefix, "open"), address ? "arrow-up-right" : "zoom-in", theme,
      cx.listener([id, address](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
        if (address) {
          self.open_address(*address, cx);
          return;
        }
        self.media.preview = id;
        cx.notify();
      }));
  auto copy_button = widgets::icon_button(
      button_id(prefix, "copy"), "copy", theme,
      cx.listener([id](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
        const std::vector<copy::CopyEntry> entries =
            copy::entries_for({id}, *self.library(cx.app()));
        if (entries.empty()) {
          self.toast(std::string(copy::kNothingToCopy), false, cx);
          return;
        }
        self.toast(copy::copy_entries(entries, cx.app().platform()), false, cx);
      }));
  auto reveal = widgets::icon_button(
      button_id(prefix, "reveal"), "folder", theme,
      cx.listener([path](Shell&, const kit::ClickEvent&, kit::Window&, Cx& cx) {
        if (path) cx.app().platform().reveal_path(*path);
      }));
  auto move = widgets::icon_button(
      button_id(prefix, "move"), "layers", theme,
      cx.listener([id](Shell& self, const kit::ClickEvent&, kit::Window& window, Cx& cx) {
        self.open_picker({id}, window, cx);
      }));
  auto fav = widgets::icon_button(
      button_id(prefix, "fav"), favourite ? "heart-bold" : "heart", theme,
      cx.listener([id, favourite](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
        update_model(self.library_model, cx.app(),
                     [&](model::LibraryModel& m, model::ModelContext& mcx) {
                       m.set_favourite({id}, !favourite, mcx);
                     });
      }));

  Element last;
  const std::string trash_id = button_id(prefix, "trash");
  if (!item.live()) {
    last = widgets::icon_button(
        trash_id, "arrow-up-right", theme,
        cx.listener([id](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
          update_model(self.library_model, cx.app(),
                       [&](model::LibraryModel& m, model::ModelContext& mcx) {
                         m.restore({id}, mcx);
                       });
        }));
  } else {
    last = trash_button(shell, trash_id, id, theme, cx);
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
