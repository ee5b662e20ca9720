// The record a frame's tiles are built from, made once per frame.
#include "kit/app.h"
#include "ui/shell/shell.h"

namespace shell {

views::TileCtx Shell::tile_ctx(bool on_board, const kit::App& app) const {
  // The shared selection is made again only when the selection changed since the last frame.
  if (!tile_selection_ || tile_selection_->ids != selection) {
    tile_selection_ = std::make_shared<const views::SelectedIds>(selection);
  }
  views::TileCtx ctx;
  ctx.selected = tile_selection_;
  ctx.library = library(app);
  ctx.thumbnails = library_model.read(app).thumb_memo();
  ctx.theme = current_theme(app);
  ctx.on_board = on_board;
  return ctx;
}

}  // namespace shell
