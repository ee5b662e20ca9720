// The canvas board view of the workspace body: the route's tiles at their saved, live or default
// places (canvas_board.cpp), moving them and panning the board with the pointer
// (canvas_pointer.cpp), and the board's tool bar with the commands behind it (canvas_toolbar.cpp).
// View code of the Shell over its `BodyState::canvas`; sizes are logical pixels, places board
// units.
#pragma once

#include <string>
#include <vector>

#include "kit/element.h"
#include "kit/input.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"
#include "ui/views/body_state.h"
#include "ui/views/canvas_layout.h"

namespace views {

using Cx = shell::Shell::Cx;

// The board of `items` (the route's, in library order) for the current route: saved, live or
// default places, in drawing order.
std::vector<::canvas::Placed> board(const shell::Shell& shell,
                                    const std::vector<records::ItemPtr>& items,
                                    const records::Library& library,
                                    const model::ThumbMemo& thumbnails);
// The whole board view in a workspace of `width` × `height`; records the tiles in `spots`.
kit::Element render_canvas(shell::Shell& shell, float width, float height, kit::Window& window,
                           Cx& cx);

// A single left press on a board tile at the pointer (window coordinates): arms a tile drag.
void begin_canvas_drag(shell::Shell& shell, const std::string& id, float x, float y, Cx& cx);
// Every pointer move of the window, and the left button's release: move or end the tile drag
// and the hand-tool pan.
void canvas_mouse_move(shell::Shell& shell, const kit::MouseMoveEvent& event, Cx& cx);
void canvas_mouse_up(shell::Shell& shell, Cx& cx);

// The board's floating tool bar.
kit::Element render_canvas_toolbar(const BodyState& body, const theme::Theme& theme, Cx& cx);
void set_canvas_tool(BodyState& body, ::canvas::Tool tool, Cx& cx);
// Zooms the board so that all of it fits the view, scrolled to its start.
void fit_canvas(shell::Shell& shell, Cx& cx);

}  // namespace views
