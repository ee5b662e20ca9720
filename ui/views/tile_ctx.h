// The record every tile and row of one frame is built from: the selection, the snapshot, the
// thumbnails, the theme and whether the tiles lie on the canvas board. Made once per frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "library/model.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"

namespace views {

struct TileCtx {
  std::unordered_set<std::string_view> selected;  // borrowed from the selection: one frame
  size_t selected_count = 0;
  model::LibraryPtr library;
  model::ThumbMemoPtr thumbnails;
  theme::Theme theme;
  bool on_board = false;
};

}  // namespace views
