// The header's plus menu: its rows (add files, paste, capture a screenshot, new note, new
// collection, and the Orlith import when the default Orlith library exists) and the row builder
// whose click dispatches a window action. The overlay slot places the rows with `menu_frame`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/action.h"
#include "kit/element.h"
#include "ui/overlays/slot_frame.h"

namespace overlays {

// A menu row (the shared look) whose click dispatches `action` to the window, which runs its
// handler; the row leaves the overlay slot alone.
kit::Element plus_row(const SlotFrame& slot, std::string id, std::optional<std::string_view> icon,
                      std::string label, std::optional<kit::Element> trailing,
                      const kit::Action& action);

// The plus menu's elements in order: the adding rows, a separator, New Collection, and "Import from
// Orlith" when `orlith_found` (the default Orlith library exists).
std::vector<kit::Element> plus_menu_rows(const SlotFrame& slot, bool orlith_found);

}  // namespace overlays
