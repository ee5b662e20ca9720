// The tiles of the cards view, the timeline and the canvas board, and the rows of the list
// view: the record one frame's tiles are built from, a tile with its card and overlays, a row,
// the pointer behaviour both share, and the video badge. Drawn from the frame's `TileCtx`,
// rebuilt every frame; what the pointer does is sent to the window as `views::Command`s. Sizes
// are logical pixels.
#pragma once

#include "kit/element.h"
#include "library/records.h"
#include "ui/views/tile_ctx.h"
#include "ui/views/view_frame.h"

namespace views {

// The record this frame's tiles are built from (make_tile_ctx.cpp).
TileCtx make_tile_ctx(const ViewFrame& view, bool on_board);
// A tile of outer size `width` × `height`; the card is 4 px smaller inside the selection border.
kit::Element tile(const records::ItemPtr& item, const TileCtx& ctx, float width, float height);
// A row of the list view (list_row.cpp).
kit::Element list_row(const records::ItemPtr& item, const TileCtx& ctx);
// Press, click, item menu, hover (tiles only) and dragging out, attached to a tile or row
// (tile_events.cpp).
kit::Element tile_events(kit::Element element, const records::ItemPtr& item, const TileCtx& ctx,
                         bool tracks_hover);
// The "VIDEO" badge at the bottom right of a video's picture.
kit::Element video_badge();

}  // namespace views
