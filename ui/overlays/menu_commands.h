// What the rows of the more menu and of the collection menu ask of the library window: one small
// command for each row, holding what the row captured when the menu was drawn. The window (its
// Shell, ui/shell/shell_overlay_commands.cpp) carries them out with its own state; "closing the
// overlay" releases what the slot holds and sets it to none (`Shell::close_overlay`).
#pragma once

#include <string>

#include "ui/views/body_state.h"

namespace overlays {

// --- More menu ---
// A view-mode row: sets the view mode, then closes the overlay.
struct ChooseViewMode {
  views::ViewMode mode = views::ViewMode::Cards;
};
// Goes to the Hidden route, or back to All when `hidden_shown` (the route was Hidden when the
// menu was drawn); navigating closes the overlay.
struct ToggleHidden {
  bool hidden_shown = false;
};
// Shows or hides the info panel, then closes the overlay.
struct ToggleInfoPanel {};
// Closes the overlay, then asks whether to empty the Trash.
struct AskEmptyTrash {};
// Switches between the dark and the light theme, then closes the overlay.
struct SwitchAppearance {};
// The keyboard-shortcuts sheet and the settings sheet take the overlay's place.
struct ShowShortcutsSheet {};
struct ShowSettings {};

// --- Collection menu (each for the collection `id`) ---
// Goes to the collection's route.
struct OpenCollection {
  std::string id;
};
// Closes the overlay, then starts renaming the collection.
struct RenameCollection {
  std::string id;
};
// Makes a new collection inside it (which clears the overlay itself).
struct NewCollectionInside {
  std::string id;
};
// Closes the overlay, then pins the collection when `pinned` is false and unpins it otherwise.
struct PinCollection {
  std::string id;
  bool pinned = false;
};
// Closes the overlay, then moves the collection to the top level.
struct MoveCollectionToTop {
  std::string id;
};
// Closes the overlay; when the window shows the collection or a collection inside it (they all
// go with it), goes to the Inbox first; then deletes the collection.
struct DeleteCollection {
  std::string id;
};

}  // namespace overlays
