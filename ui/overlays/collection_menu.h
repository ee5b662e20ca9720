// The context menu of a collection in the sidebar: open, rename, a new collection inside, pin or
// unpin, move to the top level (only for a nested collection) and delete. The overlay slot places
// the rows at the pointer; what they do is in menu_commands.h.
#pragma once

#include <string>
#include <vector>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"

namespace overlays {

// The menu's rows for the collection `id`; none when the library no longer has it.
std::vector<kit::Element> collection_menu(shell::Shell& shell, const std::string& id,
                                          const records::Library& library,
                                          const theme::Theme& theme, shell::Shell::Cx& cx);

}  // namespace overlays
