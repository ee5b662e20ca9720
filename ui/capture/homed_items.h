// The one walk the drop rail and the shelf make over a library snapshot to see what each
// collection holds, so that both count and show a collection's items alike.
#pragma once

#include <optional>
#include <string>

#include "library/records.h"

namespace capture {

// Calls `visit(item, home_id)` for each live item (hidden ones included) that has a home
// collection, in the snapshot's order: newest added first.
template <class Visit>
void for_each_homed_item(const records::Library& library, Visit&& visit) {
  for (const records::ItemPtr& item : library.items()) {
    if (!item->live()) continue;
    if (const std::optional<std::string> home = library.home_id(item->id)) visit(item, *home);
  }
}

}  // namespace capture
