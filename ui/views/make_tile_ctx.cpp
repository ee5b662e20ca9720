// The record a frame's tiles are built from, made once per frame.
#include <memory>

#include "ui/views/tile.h"

namespace views {

TileCtx make_tile_ctx(const ViewFrame& view, bool on_board) {
  TileCtx ctx;
  ctx.selected = view.selection.shared();
  ctx.library = view.frame.library;
  ctx.thumbnails = view.thumbnails;
  ctx.theme = view.frame.theme;
  ctx.hovered = view.hovered_tile;
  ctx.morphing = view.morphing_tile;
  ctx.on_board = on_board;
  ctx.send = std::make_shared<const Send>(view.send);
  return ctx;
}

}  // namespace views
