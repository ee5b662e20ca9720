// What the overlay slot's menus, the collection picker and the sheets ask of the library window
// when the user acts on them: closing the overlay, the hovered menu row, the picker's highlight
// and pick, copying the picture-text sheet's text, the menus' rows (menu_commands.h,
// item_menu_commands.h) and the preview's chrome (preview_commands.h); the `Command` variant of
// them all, and `Send`, through which a frame's listeners hand a command to the window. The
// window (its Shell, ui/shell/shell_overlay_commands.cpp) makes the `Send` once a frame and
// carries each command out with its own state when the event comes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "kit/element.h"
#include "ui/overlays/item_menu_commands.h"
#include "ui/overlays/menu_commands.h"
#include "ui/overlays/preview_commands.h"

namespace kit {
class App;
class Window;
}  // namespace kit

namespace overlays {

// A press on a scrim or a sheet's close button: closes the overlay (`Shell::close_overlay`).
struct CloseOverlay {};
// The pointer came onto a menu row (`hovered`) or left it; a row it comes onto takes the keys'
// place too, so that Return chooses it.
struct HoverMenuRow {
  std::string id;
  bool hovered = false;
};
// The arrow keys (and Tab) in a menu: the hovered row moves by `step` rows, wrapping.
struct MoveMenuHover {
  int step = 0;
};
// The up and down arrows typed into the picker's query: the highlight moves by `step` rows.
struct MovePickerCursor {
  int step = 0;
};
// A click on the picker's row at `index` of its list: picks it.
struct PickRow {
  size_t index = 0;
};
// The picture-text sheet's copy button: `text` copied, with the notice that says so; the sheet
// stays open.
struct CopyPictureText {
  std::string text;
};

using Command =
    std::variant<CloseOverlay, HoverMenuRow, MoveMenuHover, MovePickerCursor, PickRow,
                 CopyPictureText, ChooseViewMode, ToggleHidden, ToggleInfoPanel, AskEmptyTrash,
                 SwitchAppearance, ShowShortcutsSheet, ShowSettings, OpenCollection,
                 RenameCollection, NewCollectionInside, PinCollection, MoveCollectionToTop,
                 DeleteCollection, PreviewItem, ShowInfo, RenameItem, MoveItems, FavouriteItems,
                 HideItems, CopyItems, CopyLink, RevealItem, RestoreItems, TrashItems, StepPreview,
                 ScrollPreview, TogglePreviewInfo, ClosePreview>;

// Hands a command to the window, from a listener of this frame's elements.
using Send = std::function<void(const Command&, kit::Window&, kit::App&)>;

// A click listener that sends `command` (overlay_commands.cpp).
kit::Handler<kit::ClickEvent> click_sends(const Send& send, Command command);

}  // namespace overlays
