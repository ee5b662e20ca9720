/*
 * Decides whether the copy row exists: ids that yield no copy entries give no title.
 */
#include "ui/overlays/item_menu_commands.h"

#include "ui/desktop/copy.h"

namespace overlays {

std::optional<std::string> item_menu_copy_title(const Ids& ids, const records::Library& library) {
  if (copy::entries_for(ids, library).empty()) return std::nullopt;
  return copy::copy_title(ids, library);
}

}  // namespace overlays
