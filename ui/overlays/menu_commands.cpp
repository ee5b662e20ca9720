/*
 * Carries out the menu commands on the window's shell. View changes go straight to the shell,
 * while pinning, moving and deleting a collection go through the library model by way of
 * `with_model`. Where a command closes the overlay first, its id is still read afterwards, so the
 * caller must pass a string that the overlay does not own.
 */
#include "ui/overlays/menu_commands.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace overlays {

namespace {

// Runs `f` on the library model. The callables below capture by reference, so they must have run
// by the time `update` returns; `collection_delete` also reads the library straight afterwards.
template <class F>
void with_model(shell::Shell& shell, ShellCx& cx, F&& f) {
  shell.library_model.update(cx.app(), std::forward<F>(f));
}

}  // namespace

void menu_set_view(shell::Shell& shell, views::ViewMode mode, kit::Window& window, ShellCx& cx) {
  shell.set_view_mode(mode, cx);
  shell.close_overlay(window, cx);
}

void menu_toggle_hidden(shell::Shell& shell, bool hidden_shown, ShellCx& cx) {
  if (hidden_shown) {
    shell.navigate(views::Route::All{}, cx);
  } else {
    shell.navigate(views::Route::Hidden{}, cx);
  }
}

void menu_toggle_info(shell::Shell& shell, kit::Window& window, ShellCx& cx) {
  shell.toggle_info(cx);
  shell.close_overlay(window, cx);
}

void menu_empty_trash(shell::Shell& shell, kit::Window& window, ShellCx& cx) {
  shell.close_overlay(window, cx);
  shell.confirm_empty_trash(window, cx);
}

void menu_switch_appearance(shell::Shell& shell, kit::Window& window, ShellCx& cx) {
  shell.toggle_appearance(cx);
  shell.close_overlay(window, cx);
}

void collection_open(shell::Shell& shell, const std::string& id, ShellCx& cx) {
  shell.navigate(views::Route::Collection{id}, cx);
}

void collection_rename(shell::Shell& shell, const std::string& id, kit::Window& window,
                       ShellCx& cx) {
  shell.close_overlay(window, cx);
  shell.begin_rename(overlays::RenameTarget{overlays::RenameTarget::Collection{id}}, window, cx);
}

// The id is passed as the parent of the new collection.
void collection_new_inside(shell::Shell& shell, const std::string& id, kit::Window& window,
                           ShellCx& cx) {
  shell.new_collection(id, window, cx);
}

// `pinned` is the state the row showed, and its opposite is requested as a definite value. If the
// collection was unpinned elsewhere while the menu was open, "Unpin Collection" still asks for
// unpinned instead of flipping it back.
void collection_pin(shell::Shell& shell, const std::string& id, bool pinned, kit::Window& window,
                    ShellCx& cx) {
  shell.close_overlay(window, cx);
  with_model(shell, cx, [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.pin_collection(id, !pinned, mcx);
  });
}

void collection_to_top(shell::Shell& shell, const std::string& id, kit::Window& window,
                       ShellCx& cx) {
  shell.close_overlay(window, cx);
  with_model(shell, cx, [&](model::LibraryModel& m, model::ModelContext& mcx) {
    // No parent means the top level.
    m.move_collection(id, std::nullopt, mcx);
  });
}

void collection_delete(shell::Shell& shell, const std::string& id, kit::Window& window,
                       ShellCx& cx) {
  shell.close_overlay(window, cx);
  // The deletion takes the collections inside it too: a window showing one of them goes to the
  // Inbox once it is gone. A deletion that failed leaves the window where it was.
  const std::optional<std::string> shown = shell.route.collection_id();
  // Collected before the deletion, while the collections inside `id` can still be found through
  // it.
  const std::vector<std::string> going = shell.library(cx.app())->subtree(id);
  with_model(shell, cx, [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.delete_collection(id, mcx);
  });
  // A window on a route without a collection, or on one outside the deleted tree, stays where it
  // is.
  if (!shown || std::find(going.begin(), going.end(), *shown) == going.end()) return;
  // The library is fetched again to see the outcome. Say the window shows B, inside the deleted A:
  // if the deletion worked, B is missing or not live and the window moves to the Inbox; if it
  // failed, B is still live and nothing changes.
  const records::Collection* collection = shell.library(cx.app())->collection(*shown);
  if (!collection || !collection->live()) shell.navigate(views::Route::Inbox{}, cx);
}

}  // namespace overlays
