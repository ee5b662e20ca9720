// The tiles of the cards view, the timeline and the canvas board, and the rows of the list
// view: the record one frame's tiles are built from, a tile with its card and overlays, a row,
// the pointer behaviour both share, and the video badge. View code of the Shell, rebuilt every
// frame; sizes are logical pixels.
#pragma once

#include "kit/app.h"
#include "kit/element.h"
#include "library/records.h"
#include "ui/shell/shell.h"
#include "ui/views/tile_ctx.h"

namespace views {

using Cx = shell::Shell::Cx;

// The record this frame's tiles and rows are built from (make_tile_ctx.cpp).
TileCtx make_tile_ctx(const shell::Shell& shell, bool on_board, const kit::App& app);
// A tile of outer size `width` × `height`; the card is 4 px smaller inside the selection border.
kit::Element tile(const shell::Shell& shell, const records::ItemPtr& item, const TileCtx& ctx,
                  float width, float height, Cx& cx);
// A row of the list view (list_row.cpp).
kit::Element list_row(const shell::Shell& shell, const records::ItemPtr& item, const TileCtx& ctx,
                      Cx& cx);
// Press, click, item menu, hover (tiles only) and dragging out, attached to a tile or row
// (tile_events.cpp).
kit::Element tile_events(kit::Element element, const records::ItemPtr& item, const TileCtx& ctx,
                         bool tracks_hover, Cx& cx);
// The "VIDEO" badge at the bottom right of a video's picture.
kit::Element video_badge();

}  // namespace views
