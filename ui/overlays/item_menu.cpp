/*
 * Turns the captured ids into menu rows by looking them up in the frame's library. The number of
 * ids, the records found and the route decide which rows appear, what they are titled and which
 * value their commands carry. The last row swaps between restoring and trashing, and it is the one
 * row whose key cap is coloured along with its hover state.
 */
#include "ui/overlays/item_menu.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/menu_row.h"
#include "ui/widgets/keycap.h"

namespace overlays {

using kit::Element;

namespace {

// Serves both as the row's id and as the key of its hover lookup; the two must match or the row
// and its cap would not light up together.
constexpr const char* kTrashRow = "ctx-trash";

// The trash row's key cap (the keys of Delete) in the row's colour.
Element trash_cap(kit::Hsla colour, bool hovered, const theme::Theme& theme) {
  // The face is a little stronger under the pointer, 0.14 against 0.10, while the edge keeps 0.2
  // in both states.
  const float face = hovered ? kTrashCapHoverAlpha : kTrashCapAlpha;
  return widgets::keycap(core::cap_text(core::Delete{}), theme)
      .bg(colour.opacity(face))
      .border_color(colour.opacity(kTrashCapEdgeAlpha))
      .text_color(colour);
}

}  // namespace

std::vector<Element> item_menu(const SlotFrame& slot, const std::vector<std::string>& ids) {
  const theme::Theme& theme = slot.frame.theme;
  const records::Library& library = *slot.frame.library;
  // Null for several ids, for none, and for one id the library does not find; every row below that
  // needs exactly one item tests this pointer first.
  const records::Item* single = ids.size() == 1 ? library.item(ids.front()) : nullptr;
  // `all_of` is true for an empty range, hence the test for no ids. An id without a record counts
  // as not favourite. With two favourites and one other item the result is false, so the row reads
  // "Favourite" and its command marks all three.
  const bool all_favourite =
      !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
        const records::Item* item = library.item(id);
        return item && item->favourite;
      });
  const bool hidden_route = slot.route.is<views::Route::Hidden>();
  const bool trash_route = slot.route.is<views::Route::Trash>();
  // The key cap of the action's binding (written `keystroke`, else its first).
  auto cap = [&](const kit::Action& action, std::string_view keystroke = {}) {
    return std::optional<Element>(widgets::keycap(core::cap_text(action, keystroke), theme));
  };
  // Each command is built with its own copy of `ids`, so a later click does not depend on the
  // vector passed in here.
  auto on_row = [&](Command command) { return click_sends(slot.send, std::move(command)); };

  std::vector<Element> rows;
  if (single) {
    rows.push_back(menu_row(slot, "ctx-open", "zoom-in", "Open", cap(core::TogglePreview{}))
                       .on_click(on_row(PreviewItem{ids})));
    rows.push_back(
        menu_row(slot, "ctx-info", "info-circle", "Get Info", cap(core::ToggleInfo{}, "i"))
            .on_click(on_row(ShowInfo{})));
    rows.push_back(menu_row(slot, "ctx-rename", "pen", "Rename\u2026", cap(core::RenameItem{}))
                       .on_click(on_row(RenameItem{ids})));
  }
  rows.push_back(menu_row(slot, "ctx-move", "folder", "Move to Collection\u2026",
                          cap(core::MoveToCollection{}))
                     .on_click(on_row(MoveItems{ids})));
  rows.push_back(menu_row(slot, "ctx-fav", all_favourite ? "heart-bold" : "heart",
                          all_favourite ? "Remove from Favourites" : "Favourite",
                          cap(core::ToggleFavourite{}))
                     .on_click(on_row(FavouriteItems{ids, !all_favourite})));
  // The route alone decides the direction, not the items' own flags: in the Hidden route the
  // command carries `hidden` false, anywhere else true.
  rows.push_back(menu_row(slot, "ctx-hide", "layers",
                          hidden_route ? "Show in All Views" : "Hide from the All View",
                          cap(core::Hide{}))
                     .on_click(on_row(HideItems{ids, !hidden_route})));
  // The title doubles as the condition: no title, no copy row.
  if (std::optional<std::string> title = item_menu_copy_title(ids, library)) {
    rows.push_back(menu_row(slot, "ctx-copy", "copy", std::move(*title), cap(core::CopyItems{}))
                       .on_click(on_row(CopyItems{ids})));
  }
  // Needs a source address, and leaves out items that are themselves of the Link kind.
  if (single && single->sourceURL && single->kind != records::ItemKind::Link) {
    rows.push_back(menu_row(slot, "ctx-copy-link", "link", "Copy the Link", std::nullopt)
                       .on_click(on_row(CopyLink{ids})));
  }
  if (single && single->path) {
    rows.push_back(menu_row(slot, "ctx-reveal", "folder", "Show in Folder", std::nullopt)
                       .on_click(on_row(RevealItem{ids})));
  }
  rows.push_back(menu_separator(theme));
  if (trash_route) {
    rows.push_back(
        menu_row(slot, "ctx-trash", "arrow-up-right", "Restore from Trash", cap(core::Delete{}))
            .on_click(on_row(RestoreItems{ids})));
  } else {
    // Hover is worked out here as well as inside `danger_menu_row`, because the cap is built
    // before the row and has to take the same colour as the label.
    const bool hovered = menu_row_hovered(slot, kTrashRow);
    rows.push_back(danger_menu_row(slot, kTrashRow, "trash-bin-minimalistic", "Move to Trash",
                                   trash_cap(danger_colour(hovered, theme), hovered, theme))
                       .on_click(on_row(TrashItems{ids})));
  }
  return rows;
}

}  // namespace overlays
