// What the rows of the more menu and of the collection menu do. Each handler runs inside an update
// of the window's Shell, acts on the values its row captured when the menu was drawn, and changes
// the library only through the library model. "Closing the overlay" releases what the slot holds
// and sets it to none (`Shell::close_overlay`).
#pragma once

#include <string>

#include "kit/window.h"
#include "ui/shell/shell.h"

namespace overlays {

using ShellCx = shell::Shell::Cx;

// --- More menu ---
// Sets the view mode and closes the overlay.
void menu_set_view(shell::Shell& shell, views::ViewMode mode, kit::Window& window, ShellCx& cx);
// Goes to the Hidden route, or back to All when `hidden_shown` (the route was Hidden when the
// menu was drawn); navigating closes the overlay.
void menu_toggle_hidden(shell::Shell& shell, bool hidden_shown, ShellCx& cx);
// Shows or hides the info panel and closes the overlay.
void menu_toggle_info(shell::Shell& shell, kit::Window& window, ShellCx& cx);
// Closes the overlay, then asks whether to empty the Trash.
void menu_empty_trash(shell::Shell& shell, kit::Window& window, ShellCx& cx);
// Switches between the dark and the light theme, then closes the overlay.
void menu_switch_appearance(shell::Shell& shell, kit::Window& window, ShellCx& cx);

// --- Collection menu (each for the collection `id`) ---
// Goes to the collection's route.
void collection_open(shell::Shell& shell, const std::string& id, ShellCx& cx);
// Closes the overlay, then starts renaming the collection.
void collection_rename(shell::Shell& shell, const std::string& id, kit::Window& window,
                       ShellCx& cx);
// Makes a new collection inside it (which clears the overlay itself).
void collection_new_inside(shell::Shell& shell, const std::string& id, kit::Window& window,
                           ShellCx& cx);
// Closes the overlay, then pins the collection when `pinned` is false and unpins it otherwise.
void collection_pin(shell::Shell& shell, const std::string& id, bool pinned, kit::Window& window,
                    ShellCx& cx);
// Closes the overlay, then moves the collection to the top level.
void collection_to_top(shell::Shell& shell, const std::string& id, kit::Window& window,
                       ShellCx& cx);
// Closes the overlay; when the window shows the collection or a collection inside it (they all
// go with it), goes to the Inbox first; then deletes the collection.
void collection_delete(shell::Shell& shell, const std::string& id, kit::Window& window,
                       ShellCx& cx);

}  // namespace overlays
