// The overlay slot's side of the window: the record its menus, the collection picker and the
// sheets are drawn from (`overlays::SlotFrame`, with the `Send` their listeners and the scrims
// use), the preview overlay's record (`overlays::PreviewOverlayFrame`), and the commands they
// send, carried out with the window's state.
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/desktop/copy.h"
#include "ui/shell/shell.h"
#include "ui/views/body.h"

namespace shell {

namespace {

// The one item an item menu was opened on, when the library still has it.
const records::Item* single_item(const Shell& shell, const overlays::Ids& ids,
                                 const kit::App& app) {
  // An item command carries the ids its menu was opened on. Zero or several ids give null, and so
  // does an id the library doesn't have, so callers test the result before using it. The pointer
  // leads into the library's records: callers use it at once and don't keep it.
  if (ids.size() != 1) return nullptr;
  return shell.library(app)->item(ids.front());
}

}  // namespace

// The listener passes each command to `carry_out` on this window's shell, so menus, sheets and
// scrims need to hold only a `Send`, and what a command does is decided in one place.
overlays::Send Shell::overlay_send(Cx& cx) const {
  return cx.listener([](Shell& self, const overlays::Command& command, kit::Window& window,
                        Cx& cx) { self.carry_out(command, window, cx); });
}

// `render_overlay_content` asks for this on each draw, once it knows that the slot isn't empty.
overlays::SlotFrame Shell::slot_frame(Cx& cx) const {
  return overlays::SlotFrame{
      .frame = frame(cx.app()),
      .route = route,
      .view_mode = body.view_mode,
      .overlay = overlays,
      .info_visible = info.info_visible,
      .shortcuts_scroll = scroll_handles.shortcuts,
      .picture_text_scroll = scroll_handles.picture_text,
      .send = overlay_send(cx),
  };
}

// The items come from `views::body_items` with the same body, route and library that
// `step_preview` uses, so the overlay and the stepping go by one list.
overlays::PreviewOverlayFrame Shell::preview_overlay_frame(Cx& cx) {
  const kit::App& app = cx.app();
  return overlays::PreviewOverlayFrame{
      .frame = frame(app),
      .items = views::body_items(body, route, library(app)),
      .model = library_model.read(app),
      .library_model = library_model,
      .toolbar = toolbar_frame(cx),
      .send = overlay_send(cx),
      .media_send = media_send(cx),
  };
}

// Visits the command variant and picks the branch by type at compile time. A `return` inside a
// branch leaves only the visitor. Key handlers call this directly as well, as the menus' arrow
// keys do with `MoveMenuHover`. Branches that call `navigate` need no `close_overlay`, since
// `navigate` empties the slot itself.
void Shell::carry_out(const overlays::Command& command, kit::Window& window, Cx& cx) {
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        // The scrims, the hovered row, the picker and the picture-text sheet.
        if constexpr (std::is_same_v<C, overlays::CloseOverlay>) {
          close_overlay(window, cx);
        } else if constexpr (std::is_same_v<C, overlays::HoverMenuRow>) {
          // Entering a row moves the focus along with the highlight, so the arrow keys go on from
          // the row under the pointer.
          if (c.hovered) {
            overlays.menu_hover = c.id;
            window.focus(kit::FocusHandle::named(c.id));
          } else if (overlays.menu_hover == c.id) {
            // Leaving a row clears the highlight only if it is still on that row. When the pointer
            // goes from A to B and B's enter arrives first, A's leave finds B highlighted and
            // changes nothing.
            overlays.menu_hover.reset();
          }
          cx.notify();
        } else if constexpr (std::is_same_v<C, overlays::MoveMenuHover>) {
          // The rows are the menu's tab stops, named by their ids.
          if (std::optional<std::string> row = window.move_focus(c.step)) {
            // `move_focus` names the row it landed on, and the highlight follows it. Without a
            // name the highlight stays and nothing is redrawn.
            overlays.menu_hover = std::move(*row);
            cx.notify();
          }
        } else if constexpr (std::is_same_v<C, overlays::MovePickerCursor>) {
          move_list_cursor(c.step, cx);
        } else if constexpr (std::is_same_v<C, overlays::PickRow>) {
          // `true` makes the given index count instead of the keyboard's cursor; Enter in the
          // query passes `false`.
          pick(true, c.index, window, cx);
        } else if constexpr (std::is_same_v<C, overlays::CopyPictureText>) {
          // The slot isn't emptied here, so the sheet stays open after a copy.
          toast(copy::copy_text(c.text, std::string(copy::kCopiedTheText), cx.app().platform()),
                false, cx);
          // The more menu.
        } else if constexpr (std::is_same_v<C, overlays::ChooseViewMode>) {
          set_view_mode(c.mode, cx);
          close_overlay(window, cx);
        } else if constexpr (std::is_same_v<C, overlays::ToggleHidden>) {
          // The command says whether the hidden items were on show, which makes the row a switch:
          // from Hidden to All, and otherwise to Hidden.
          if (c.hidden_shown) {
            navigate(views::Route::All{}, cx);
          } else {
            navigate(views::Route::Hidden{}, cx);
          }
        } else if constexpr (std::is_same_v<C, overlays::ToggleInfoPanel>) {
          toggle_info(cx);
          close_overlay(window, cx);
        } else if constexpr (std::is_same_v<C, overlays::AskEmptyTrash>) {
          // Closing comes first, because `close_overlay` empties the slot and moves the focus.
          // Called second, it would undo whatever the confirmation had set up in either.
          close_overlay(window, cx);
          confirm_empty_trash(window, cx);
        } else if constexpr (std::is_same_v<C, overlays::SwitchAppearance>) {
          toggle_appearance(cx);
          close_overlay(window, cx);
        } else if constexpr (std::is_same_v<C, overlays::ShowShortcutsSheet>) {
          // No `close_overlay` follows here or for the settings: the sheets are drawn from the
          // same slot, and closing would empty it.
          show_shortcuts(cx);
        } else if constexpr (std::is_same_v<C, overlays::ShowSettings>) {
          open_settings(overlays::SettingsPage::General, cx);
          // The collection menu.
        } else if constexpr (std::is_same_v<C, overlays::OpenCollection>) {
          navigate(views::Route::Collection{c.id}, cx);
        } else if constexpr (std::is_same_v<C, overlays::RenameCollection>) {
          // The focus goes back to its earlier place before the rename starts; in the other order
          // the rename could lose it.
          close_overlay(window, cx);
          begin_rename(overlays::RenameTarget{overlays::RenameTarget::Collection{c.id}}, window,
                       cx);
        } else if constexpr (std::is_same_v<C, overlays::NewCollectionInside>) {
          // `new_collection` empties the slot itself, and the menu's collection becomes the parent
          // of the new one.
          new_collection(c.id, window, cx);
        } else if constexpr (std::is_same_v<C, overlays::PinCollection>) {
          close_overlay(window, cx);
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            // `c.pinned` is the present state, so its opposite is sent.
            m.pin_collection(c.id, !c.pinned, mcx);
          });
        } else if constexpr (std::is_same_v<C, overlays::MoveCollectionToTop>) {
          close_overlay(window, cx);
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            // `std::nullopt` is the new parent: the collection ends up inside no other.
            m.move_collection(c.id, std::nullopt, mcx);
          });
        } else if constexpr (std::is_same_v<C, overlays::DeleteCollection>) {
          close_overlay(window, cx);
          // The deletion takes the collections inside it too: a window showing one of them
          // leaves it once it is gone, as every window does (`leave_gone_route`).
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.delete_collection(c.id, mcx);
          });
          // The item menu.
        } else if constexpr (std::is_same_v<C, overlays::PreviewItem>) {
          close_overlay(window, cx);
          // The menu is closed by now, so it goes away even when the item has gone and there is
          // nothing to preview.
          if (!single_item(*this, c.ids, cx.app())) return;
          open_preview(c.ids.front(), false, cx);
          cx.notify();
        } else if constexpr (std::is_same_v<C, overlays::ShowInfo>) {
          close_overlay(window, cx);
          // Set, not toggled: a panel that is already open stays open.
          info.info_visible = true;
          cx.notify();
        } else if constexpr (std::is_same_v<C, overlays::RenameItem>) {
          close_overlay(window, cx);
          if (!single_item(*this, c.ids, cx.app())) return;
          begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{c.ids.front()}}, window,
                       cx);
        } else if constexpr (std::is_same_v<C, overlays::MoveItems>) {
          // The picker takes the menu's place in the slot, so nothing is closed first. With no
          // ids, `open_picker` only shows a toast and leaves the slot alone.
          open_picker(c.ids, window, cx);
        } else if constexpr (std::is_same_v<C, overlays::FavouriteItems>) {
          close_overlay(window, cx);
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            // `c.favourite` is the value to set, one for all the ids, unlike the pin above, which
            // is flipped here.
            m.set_favourite(c.ids, c.favourite, mcx);
          });
        } else if constexpr (std::is_same_v<C, overlays::HideItems>) {
          close_overlay(window, cx);
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.set_hidden(c.ids, c.hidden, mcx);
          });
        } else if constexpr (std::is_same_v<C, overlays::CopyItems>) {
          close_overlay(window, cx);
          const auto entries = copy::entries_for(c.ids, *library(cx.app()));
          // With no entries there is no copy and no toast.
          if (entries.empty()) return;
          toast(copy::copy_entries(entries, cx.app().platform()), false, cx);
        } else if constexpr (std::is_same_v<C, overlays::CopyLink>) {
          close_overlay(window, cx);
          const records::Item* item = single_item(*this, c.ids, cx.app());
          // The item may have gone, or may have no source link; either way the command ends with
          // the menu closed.
          if (!item || !item->sourceURL) return;
          toast(copy::copy_text(*item->sourceURL, std::string(copy::kCopiedTheLink),
                                cx.app().platform()),
                false, cx);
        } else if constexpr (std::is_same_v<C, overlays::RevealItem>) {
          close_overlay(window, cx);
          const records::Item* item = single_item(*this, c.ids, cx.app());
          if (!item || !item->path) return;
          cx.app().platform().reveal_path((*item->path).string());
        } else if constexpr (std::is_same_v<C, overlays::RestoreItems>) {
          close_overlay(window, cx);
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.restore(c.ids, mcx);
          });
          // The whole selection goes, not just the restored ids, so later commands don't act on
          // items picked before the restore.
          selection.clear();
          cx.notify();
        } else if constexpr (std::is_same_v<C, overlays::TrashItems>) {
          close_overlay(window, cx);
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.trash(c.ids, mcx);
          });
          // Cleared as after a restore, so that `targets` doesn't hand out the trashed ids from
          // the selection.
          selection.clear();
          cx.notify();
          // The preview's chrome and stage.
        } else if constexpr (std::is_same_v<C, overlays::StepPreview>) {
          // The result is dropped: at either end of the list `step_preview` returns false and the
          // preview stays where it is.
          step_preview(c.step, cx);
        } else if constexpr (std::is_same_v<C, overlays::ScrollPreview>) {
          preview_scroll_wheel(c.event, cx);
        } else if constexpr (std::is_same_v<C, overlays::TogglePreviewInfo>) {
          toggle_info(cx);
        } else {
          // A command type added to the variant without a branch above lands here and stops the
          // build.
          static_assert(std::is_same_v<C, overlays::ClosePreview>,
                        "an overlay command with no case");
          // `true` asks for the closing morph, which runs only while animations are on.
          close_preview(true, cx);
        }
      },
      command);
}

}  // namespace shell
