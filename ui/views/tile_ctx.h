// The record tiles and list rows of one frame are built from: the selection, the library
// snapshot, the thumbnails, the theme and whether the tiles sit on the canvas board. Made once
// per frame by `shell::Shell::tile_ctx`; a plain value that shares what it holds.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "library/model.h"
#include "library/thumbs.h"
#include "ui/core/theme.h"
#include "ui/model/library_model.h"

namespace views {

// The selection's ids in selection order, with an index of them for membership tests: an
// open-addressing table of positions in `ids`, each beside a tag of the id's hash, so that a probe
// reads an id's text only when the tags agree (no allocation per id and few cache misses, so
// that selecting a hundred thousand items stays quick). Kept behind a shared handle and never
// copied.
struct SelectedIds {
  std::vector<std::string> ids;

  explicit SelectedIds(std::vector<std::string> selection);
  SelectedIds(const SelectedIds&) = delete;
  SelectedIds& operator=(const SelectedIds&) = delete;

  bool contains(std::string_view id) const;

 private:
  struct Slot {
    uint32_t position = 0;  // position + 1 into `ids`, 0 for an empty slot
    uint32_t tag = 0;       // the high half of the id's hash
  };
  // A power of two long, at most half full.
  std::vector<Slot> slots_;
};

struct TileCtx {
  std::shared_ptr<const SelectedIds> selected;
  model::LibraryPtr library;
  model::ThumbMemoPtr thumbnails;
  theme::Theme theme;
  bool on_board = false;

  bool is_selected(std::string_view id) const;
  size_t selected_count() const;
  // The item's thumbnail record, or null when it has none yet.
  const thumbs::Thumb* thumb(std::string_view id) const;
};

}  // namespace views
