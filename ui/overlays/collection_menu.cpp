#include "ui/overlays/collection_menu.h"

#include <utility>

#include "ui/overlays/menu_row.h"

namespace overlays {

using kit::Element;

namespace {

constexpr const char* kDeleteRow = "ctx-col-delete";

}  // namespace

std::vector<Element> collection_menu(const SlotFrame& slot, const std::string& id) {
  const theme::Theme& theme = slot.frame.theme;
  const records::Collection* collection = slot.frame.library->collection(id);
  if (!collection || !collection->live()) return {};
  const bool pinned = collection->pinnedAt.has_value();
  auto on_row = [&](Command command) { return click_sends(slot.send, std::move(command)); };

  std::vector<Element> rows;
  rows.push_back(menu_row("ctx-col-open", "folder", "Open", std::nullopt, theme)
                     .on_click(on_row(OpenCollection{id})));
  rows.push_back(menu_row("ctx-col-rename", "pen", "Rename\u2026", std::nullopt, theme)
                     .on_click(on_row(RenameCollection{id})));
  rows.push_back(menu_row("ctx-col-new", "plus", "New Collection Inside", std::nullopt, theme)
                     .on_click(on_row(NewCollectionInside{id})));
  rows.push_back(menu_row("ctx-col-pin", "pin", pinned ? "Unpin Collection" : "Pin to Top",
                          std::nullopt, theme)
                     .on_click(on_row(PinCollection{id, pinned})));
  if (collection->parentId) {
    rows.push_back(
        menu_row("ctx-col-top", "arrow-up-right", "Move to Top Level", std::nullopt, theme)
            .on_click(on_row(MoveCollectionToTop{id})));
  }
  Element remove = danger_menu_row(kDeleteRow, "trash-bin-minimalistic", "Delete Collection",
                                   std::nullopt, slot.overlay.menu_hover == kDeleteRow, theme)
                       .on_click(on_row(DeleteCollection{id}));
  rows.push_back(track_menu_hover(std::move(remove), kDeleteRow, slot.send));
  return rows;
}

}  // namespace overlays
