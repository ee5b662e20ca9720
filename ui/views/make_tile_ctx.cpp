// The record a frame's tiles are built from, made once per frame.
#include "kit/app.h"
#include "ui/views/tile.h"

namespace views {

views::TileCtx make_tile_ctx(const shell::Shell& shell, bool on_board, const kit::App& app) {
  views::TileCtx ctx;
  ctx.selected = shell.selection.shared();
  ctx.library = shell.library(app);
  ctx.thumbnails = shell.library_model.read(app).thumb_memo();
  ctx.theme = widgets::current_theme(app);
  ctx.on_board = on_board;
  return ctx;
}

}  // namespace views
