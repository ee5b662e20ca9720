// What the rows of the item menu ask of the library window: one small command for each row,
// holding a copy of the ids the menu captured; and the copy row's title. The window (its Shell,
// ui/shell/shell_overlay_commands.cpp) carries the commands out: every row but Move to
// Collection… closes the menu (the overlay becomes none and the window re-renders) before its
// command runs. Library changes go through the library model, which reports its own failures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/records.h"

namespace overlays {

using Ids = std::vector<std::string>;

// Previews the one item.
struct PreviewItem {
  Ids ids;
};
// Shows the info panel.
struct ShowInfo {};
// Starts renaming the one item.
struct RenameItem {
  Ids ids;
};
// Opens the collection picker for the items (the picker replaces the menu).
struct MoveItems {
  Ids ids;
};
// Marks the items favourite, or not.
struct FavouriteItems {
  Ids ids;
  bool favourite = false;
};
// Hides the items from the All view, or shows them again.
struct HideItems {
  Ids ids;
  bool hidden = false;
};
// Copies the items to the clipboard with their notice.
struct CopyItems {
  Ids ids;
};
// Copies the one item's source address as plain text ("Copied the Link").
struct CopyLink {
  Ids ids;
};
// Shows the one item's file in the file manager.
struct RevealItem {
  Ids ids;
};
// Takes the items out of the Trash, or moves them there; either empties the selection.
struct RestoreItems {
  Ids ids;
};
struct TrashItems {
  Ids ids;
};

// The copy row's title when the items have something to copy, else none.
std::optional<std::string> item_menu_copy_title(const Ids& ids, const records::Library& library);

}  // namespace overlays
