/*
 * Builds the rows anew from the frame's library on each call, so titles and the optional row
 * follow the collection's present state. Each row pairs a drawn `menu_row` with a command that
 * holds its own copy of the id.
 */
#include "ui/overlays/collection_menu.h"

#include <utility>

#include "ui/overlays/menu_row.h"

namespace overlays {

using kit::Element;

std::vector<Element> collection_menu(const SlotFrame& slot, const std::string& id) {
  const records::Collection* collection = slot.frame.library->collection(id);
  // A record can still be found yet no longer be live; both cases give an empty list.
  if (!collection || !collection->live()) return {};
  const bool pinned = collection->pinnedAt.has_value();
  auto on_row = [&](Command command) { return click_sends(slot.send, std::move(command)); };

  std::vector<Element> rows;
  rows.push_back(menu_row(slot, "ctx-col-open", "folder", "Open", std::nullopt)
                     .on_click(on_row(OpenCollection{id})));
  rows.push_back(menu_row(slot, "ctx-col-rename", "pen", "Rename\u2026", std::nullopt)
                     .on_click(on_row(RenameCollection{id})));
  rows.push_back(menu_row(slot, "ctx-col-new", "plus", "New Collection Inside", std::nullopt)
                     .on_click(on_row(NewCollectionInside{id})));
  // The command carries the state the title was chosen from: a pinned collection reads "Unpin
  // Collection" and sends `pinned` true, which `collection_pin` turns into a request to unpin.
  rows.push_back(
      menu_row(slot, "ctx-col-pin", "pin", pinned ? "Unpin Collection" : "Pin to Top", std::nullopt)
          .on_click(on_row(PinCollection{id, pinned})));
  if (collection->parentId) {
    rows.push_back(
        menu_row(slot, "ctx-col-top", "arrow-up-right", "Move to Top Level", std::nullopt)
            .on_click(on_row(MoveCollectionToTop{id})));
  }
  rows.push_back(danger_menu_row(slot, "ctx-col-delete", "trash-bin-minimalistic",
                                 "Delete Collection", std::nullopt)
                     .on_click(on_row(DeleteCollection{id})));
  return rows;
}

}  // namespace overlays
