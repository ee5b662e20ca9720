// The per-frame record of the tiles: membership of the selection and thumbnail look-ups.
#include "ui/views/tile_ctx.h"

#include <functional>

namespace views {

namespace {

size_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }

}  // namespace

SelectedIds::SelectedIds(std::vector<std::string> selection) : ids(std::move(selection)) {
  if (ids.empty()) return;
  // At most half full, so that probe runs stay short.
  size_t size = 1;
  while (size < 2 * ids.size()) size <<= 1;
  slots_.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < ids.size(); ++i) {
    size_t at = hash_of(ids[i]) & mask;
    bool present = false;
    while (slots_[at] != 0) {
      if (ids[slots_[at] - 1] == ids[i]) {
        present = true;
        break;
      }
      at = (at + 1) & mask;
    }
    if (!present) slots_[at] = static_cast<uint32_t>(i + 1);
  }
}

bool SelectedIds::contains(std::string_view id) const {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash_of(id) & mask; slots_[at] != 0; at = (at + 1) & mask) {
    if (ids[slots_[at] - 1] == id) return true;
  }
  return false;
}

bool TileCtx::is_selected(std::string_view id) const {
  return selected && selected->contains(id);
}

size_t TileCtx::selected_count() const {
  return selected ? selected->ids.size() : 0;
}

const thumbs::Thumb* TileCtx::thumb(std::string_view id) const {
  if (!thumbnails) return nullptr;
  const auto* found = thumbnails->find(id);
  return found ? found->get() : nullptr;
}

}  // namespace views
