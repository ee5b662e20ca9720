// The collection picker's overlay: a sheet under the window's top edge with a title, the query
// row and the list of choices, over a dimming scrim, drawn from the slot's frame record; and the
// rows a query gives. Its state is the overlay layer's (`OverlayState::picker`); its arrow keys
// and rows send `MovePickerCursor` and `PickRow`, which the Shell carries out
// (ui/shell/shell_picker.cpp). Sizes are logical pixels; the elements own nothing beyond the
// values they capture.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kit/element.h"
#include "kit/geometry.h"
#include "library/records.h"
#include "ui/overlays/overlay_state.h"
#include "ui/overlays/slot_frame.h"

namespace kit {
class App;
}  // namespace kit

namespace overlays {

// The sheet: at most 420 wide with a sheet's room on each side (`sheet_width`), 96 below the
// window's top edge, and as tall as its content up to clamp(window height − 180, 220, 460).
inline constexpr float kPickerMaxWidth = 420;
inline constexpr float kPickerTop = 96;
inline constexpr float kPickerHeightRoom = 180;
inline constexpr float kPickerMinHeight = 220;
inline constexpr float kPickerMaxHeight = 460;
// The list: its padding, each row's height and the space between rows.
inline constexpr float kPickerListPad = 8;
inline constexpr float kPickerRowHeight = 34;
inline constexpr float kPickerRowGap = 2;

// Where the sheet goes in a window of `window` size: left, top, width; the height is the most it
// may take.
kit::Bounds picker_frame(kit::Size window);

// The picker's rows for `query`: the Inbox, then the collection tree depth first, the
// collections whose names hold the query (any case); then, unless a name equals the query, a
// row that creates a collection of that name.
std::vector<PickerRow> picker_choices(std::string_view query, const records::Library& library);

// "Move to Collection" for one item, else "Move {count} Items to a Collection".
std::string picker_title(size_t count);

// The whole overlay layer in a window of `window_width` × `window_height`: the scrim (a press
// closes the picker) and the sheet; `app` reads the query. Empty without picker state. The up
// and down arrows typed into the query move the highlight by one row; the action goes no further
// (tile navigation never sees it).
kit::Element picker(const SlotFrame& slot, float window_width, float window_height,
                    const kit::App& app);

// One row of the picker's list, `index` its place there; highlighted at the cursor, a click
// picks it (picker_row.cpp).
kit::Element picker_row(const SlotFrame& slot, const PickerRow& row, size_t index);

}  // namespace overlays
