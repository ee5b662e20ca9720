// The context menu of one or more items: open, get info, rename, move to a collection, favourite,
// hide, copy, copy the link, show in the folder, and move to or restore from the Trash. The
// menu keeps nothing: it is rebuilt on every render from the ids captured when it opened and the
// slot's frame record (the current library, the route), so its rows follow edits made meanwhile;
// each row's click sends its command (item_menu_commands.h). The overlay slot places the rows at
// the pointer.
#pragma once

#include <string>
#include <vector>

#include "kit/element.h"
#include "ui/overlays/slot_frame.h"

namespace overlays {

// The key cap of the trash row, tinted with the row's colour: face and edge alphas (times the
// colour's own) while the row is hovered and otherwise.
inline constexpr float kTrashCapHoverAlpha = 0.14f;
inline constexpr float kTrashCapAlpha = 0.10f;
inline constexpr float kTrashCapEdgeAlpha = 0.2f;

// The menu's elements in order (rows and one separator) for the items `ids`.
std::vector<kit::Element> item_menu(const SlotFrame& slot, const std::vector<std::string>& ids);

}  // namespace overlays
