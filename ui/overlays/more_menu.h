// The header's more menu: the view modes (the current one checked), showing hidden items,
// the info panel, emptying the Trash, the appearance switch, the keyboard-shortcuts sheet and the
// settings. Rebuilt on every render while the overlay slot holds it, from the slot's frame record;
// each row's click sends the command it made when drawn (menu_commands.h).
#pragma once

#include <vector>

#include "kit/element.h"
#include "ui/overlays/slot_frame.h"

namespace overlays {

// The key texts of the view-mode rows: 11 px in the dim text, 8 px before the 12 px check mark.
inline constexpr float kMenuKeyText = 11;
inline constexpr float kMenuKeyGap = 8;
inline constexpr float kMenuCheck = 12;

// The menu's elements in order (rows and separators).
std::vector<kit::Element> more_menu_rows(const SlotFrame& slot);

// The whole menu: a transparent full-window scrim (a press on it closes the overlay) and the
// rows in the menu box anchored under the header, 46 px from the right edge.
kit::Element more_menu(const SlotFrame& slot);

}  // namespace overlays
