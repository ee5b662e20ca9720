// The context menu of a collection in the sidebar: open, rename, a new collection inside, pin or
// unpin, move to the top level (only for a nested collection) and delete. The overlay slot places
// the rows at the pointer; each row's click sends its command (menu_commands.h).
#pragma once

#include <string>
#include <vector>

#include "kit/element.h"
#include "ui/overlays/slot_frame.h"

namespace overlays {

// The menu's rows for the collection `id`; none when the frame's library no longer has it.
std::vector<kit::Element> collection_menu(const SlotFrame& slot, const std::string& id);

}  // namespace overlays
