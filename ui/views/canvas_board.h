// The canvas board view of the workspace body: the route's tiles at their saved, live or default
// places (canvas_board.cpp), moving them and panning the board with the pointer
// (canvas_pointer.cpp), and the board's tool bar with the commands behind it (canvas_toolbar.cpp).
// Drawn and moved over the body's `BodyState::canvas`, from what it reads of the window; what
// the window must do besides is sent as `views::Command`s or returned. Sizes are logical pixels,
// places board units.
#pragma once

#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/element.h"
#include "kit/entity.h"
#include "kit/input.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"
#include "ui/views/body_state.h"
#include "ui/views/canvas_layout.h"
#include "ui/views/route.h"
#include "ui/views/selection.h"
#include "ui/views/view_frame.h"

namespace views {

// The board of `items` (the route's, in library order) for `route`: saved, live or default
// places, in drawing order.
std::vector<::canvas::Placed> board(const BodyState& body, const Route& route,
                                    const std::vector<records::ItemPtr>& items,
                                    const records::Library& library,
                                    const model::ThumbMemo& thumbnails);
// The whole board view in a workspace of `width` × `height`; records the tiles in `spots`.
kit::Element render_canvas(BodyState& body, const ViewFrame& view, float width, float height);

// A left press on the empty board at `position` (window coordinates): starts the hand tool's
// pan; with the select tool, true when it clears the selection (neither Shift nor Ctrl held).
bool press_board(BodyState& body, kit::Point position, const kit::Modifiers& modifiers);
// A single left press on board tile `id` at `at` (window coordinates): arms a drag of the tile,
// or of the whole `selection` when the tile is part of it.
void begin_canvas_drag(BodyState& body, const Route& route, const Selection& selection,
                       const records::Library& library, const model::ThumbMemo& thumbnails,
                       const std::string& id, kit::Point at);

// What a pointer event of the board asks of the window besides the body's state.
struct BoardReply {
  bool redraw = false;
  // A tile drag started moving: the press's pending click is dropped, so that a moved
  // selection stays selected.
  bool drop_click = false;
};
// Every pointer move of the window, and the left button's release: move or end the tile drag
// and the hand-tool pan. The end of a drag saves the moved tiles' places through `model`; the
// release says whether the board is to be drawn again.
BoardReply canvas_mouse_move(BodyState& body, const kit::MouseMoveEvent& event,
                             const kit::Entity<model::LibraryModel>& model, kit::App& app);
bool canvas_mouse_up(BodyState& body, const kit::Entity<model::LibraryModel>& model,
                     kit::App& app);

// The board's floating tool bar; its buttons send their commands through `send`.
kit::Element render_canvas_toolbar(const BodyState& body, const theme::Theme& theme,
                                   const Send& send);
void set_canvas_tool(BodyState& body, ::canvas::Tool tool);
// Zooms the board of `route` so that all of it fits the view, scrolled to its start; false
// (and nothing changed) when the board is empty.
bool fit_canvas(BodyState& body, const Route& route, const records::Library& library,
                const model::ThumbMemo& thumbnails);

}  // namespace views
