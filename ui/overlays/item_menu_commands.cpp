#include "ui/overlays/item_menu_commands.h"

#include <utility>

#include "ui/desktop/copy.h"

namespace overlays {

using shell::Shell;

namespace {

template <class F>
void with_model(Shell& shell, Shell::Cx& cx, F&& f) {
  shell.library_model.update(cx.app(), std::forward<F>(f));
}

// The one item the menu was opened on, when the library still has it.
const records::Item* single_item(const Shell& shell, const Ids& ids, Shell::Cx& cx) {
  if (ids.size() != 1) return nullptr;
  return shell.library(cx.app())->item(ids.front());
}

}  // namespace

void item_menu_open(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  if (!single_item(shell, ids, cx)) return;
  shell.open_preview(ids.front(), false, cx);
  cx.notify();
}

void item_menu_info(Shell& shell, const Ids&, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  shell.info.info_visible = true;
  cx.notify();
}

void item_menu_rename(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  if (!single_item(shell, ids, cx)) return;
  shell.begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{ids.front()}}, window, cx);
}

void item_menu_move(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.open_picker(ids, window, cx);
}

void item_menu_favourite(Shell& shell, const Ids& ids, bool favourite, kit::Window& window,
                         Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  with_model(shell, cx, [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_favourite(ids, favourite, mcx);
  });
}

void item_menu_hide(Shell& shell, const Ids& ids, bool hidden, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  with_model(shell, cx, [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_hidden(ids, hidden, mcx);
  });
}

std::optional<std::string> item_menu_copy_title(const Ids& ids, const records::Library& library) {
  if (copy::entries_for(ids, library).empty()) return std::nullopt;
  return copy::copy_title(ids, library);
}

void item_menu_copy(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  const auto entries = copy::entries_for(ids, *shell.library(cx.app()));
  if (entries.empty()) return;
  shell.toast(copy::copy_entries(entries, cx.app().platform()), false, cx);
}

void item_menu_copy_link(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  const records::Item* item = single_item(shell, ids, cx);
  if (!item || !item->sourceURL) return;
  shell.toast(
      copy::copy_text(*item->sourceURL, std::string(copy::kCopiedTheLink), cx.app().platform()),
      false, cx);
}

void item_menu_reveal(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  const records::Item* item = single_item(shell, ids, cx);
  if (!item || !item->path) return;
  cx.app().platform().reveal_path((*item->path).string());
}

void item_menu_restore(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  with_model(shell, cx,
             [&](model::LibraryModel& m, model::ModelContext& mcx) { m.restore(ids, mcx); });
  shell.selection.clear();
  cx.notify();
}

void item_menu_trash(Shell& shell, const Ids& ids, kit::Window& window, Shell::Cx& cx) {
  shell.close_overlay(window, cx);
  with_model(shell, cx,
             [&](model::LibraryModel& m, model::ModelContext& mcx) { m.trash(ids, mcx); });
  shell.selection.clear();
  cx.notify();
}

}  // namespace overlays
