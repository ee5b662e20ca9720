// The record a frame's tiles are built from, made once per frame.
#include "kit/app.h"
#include "ui/shell/shell.h"

namespace shell {

views::TileCtx Shell::tile_ctx(bool on_board, const kit::App& app) const {
  views::TileCtx ctx;
  ctx.selected = selection.shared();
  ctx.library = library(app);
  ctx.thumbnails = library_model.read(app).thumb_memo();
  ctx.theme = widgets::current_theme(app);
  ctx.on_board = on_board;
  return ctx;
}

}  // namespace shell
