// What the rows of the item menu do. Each runs inside an update of the window's Shell with a copy
// of the ids the menu captured; every row but Move to Collection… closes the menu (the overlay
// becomes none and the window re-renders) before its command runs. Library changes go through
// the library model, which reports its own failures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/window.h"
#include "library/records.h"
#include "ui/shell/shell.h"

namespace overlays {

using Ids = std::vector<std::string>;

// Previews the one item.
void item_menu_open(shell::Shell& shell, const Ids& ids, kit::Window& window, shell::Shell::Cx& cx);
// Shows the info panel.
void item_menu_info(shell::Shell& shell, const Ids& ids, kit::Window& window, shell::Shell::Cx& cx);
// Starts renaming the one item.
void item_menu_rename(shell::Shell& shell, const Ids& ids, kit::Window& window,
                      shell::Shell::Cx& cx);
// Opens the collection picker for the items (the picker replaces the menu).
void item_menu_move(shell::Shell& shell, const Ids& ids, kit::Window& window, shell::Shell::Cx& cx);
// Marks the items favourite, or not.
void item_menu_favourite(shell::Shell& shell, const Ids& ids, bool favourite, kit::Window& window,
                         shell::Shell::Cx& cx);
// Hides the items from the All view, or shows them again.
void item_menu_hide(shell::Shell& shell, const Ids& ids, bool hidden, kit::Window& window,
                    shell::Shell::Cx& cx);
// The copy row's title when the items have something to copy, else none.
std::optional<std::string> item_menu_copy_title(const Ids& ids, const records::Library& library);
// Copies the items to the clipboard with their notice.
void item_menu_copy(shell::Shell& shell, const Ids& ids, kit::Window& window, shell::Shell::Cx& cx);
// Copies the one item's source address as plain text ("Copied the Link").
void item_menu_copy_link(shell::Shell& shell, const Ids& ids, kit::Window& window,
                         shell::Shell::Cx& cx);
// Shows the one item's file in the file manager.
void item_menu_reveal(shell::Shell& shell, const Ids& ids, kit::Window& window,
                      shell::Shell::Cx& cx);
// Takes the items out of the Trash, or moves them there; either empties the selection.
void item_menu_restore(shell::Shell& shell, const Ids& ids, kit::Window& window,
                       shell::Shell::Cx& cx);
void item_menu_trash(shell::Shell& shell, const Ids& ids, kit::Window& window,
                     shell::Shell::Cx& cx);

}  // namespace overlays
