// The library windows as the rest of the program opens and finds them: their options, a new one
// over the model, and the first one brought forward (the launcher, the shelf, the status menu
// and a later start reveal things in it).
#pragma once

#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/reveal.h"
#include "ui/model/library_model.h"

namespace shell {

// Every library window: its title, size, minimum size and whether it takes the keyboard.
kit::WindowOptions library_window_options(bool demo);

// Opens one library window over the model; the window's root view is a shell::Shell.
kit::Window& open_main_window(kit::App& app, const kit::Entity<model::LibraryModel>& model);
// The first library window, brought forward; a new one when none is open.
kit::Window& show_library(kit::App& app);
// When no library window is open and the model exists, opens one.
void reopen(kit::App& app);
// Shows an item or a collection in the window, when its root view is a library window's, and
// gives the window's keys to it.
void reveal_in_library_window(kit::Window& window, const core::RevealTarget& target, kit::App& app);
// Shows a passing notice in the window, when its root view is a library window's.
void notice_in_library_window(kit::Window& window, std::string text, kit::App& app);
// The functions above with `show_library`, as the views outside the library windows reach them.
core::LibraryWindows library_windows();
// Before the program ends: the open editors of every library window commit what they hold.
void commit_all_editors(kit::App& app);

}  // namespace shell
