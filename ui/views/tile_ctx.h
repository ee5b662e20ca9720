// The record tiles and list rows of one frame are built from: the selection, the library
// snapshot, the thumbnails, the theme, the hovered tile, the tile the preview's morph hides,
// whether the tiles sit on the canvas board, and the window's `Send` for their listeners. Made
// once per frame from the body's `ViewFrame` by `views::make_tile_ctx` (tile.h); a plain value
// that shares what it holds.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "library/records.h"
#include "library/thumbs.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"
#include "ui/views/selection.h"
#include "ui/views/view_commands.h"

namespace views {

struct TileCtx {
  std::shared_ptr<const SelectedIds> selected;
  records::LibraryPtr library;
  model::ThumbMemoPtr thumbnails;
  theme::Theme theme;
  std::optional<std::string> hovered;
  std::optional<std::string> morphing;
  bool on_board = false;
  // Shared by every listener of the frame's tiles: a tile's listeners copy a pointer, not the
  // function.
  std::shared_ptr<const Send> send;

  bool is_selected(std::string_view id) const;
  size_t selected_count() const;
  // The item's thumbnail record, or null when it has none yet.
  const thumbs::Thumb* thumb(std::string_view id) const;
};

}  // namespace views
