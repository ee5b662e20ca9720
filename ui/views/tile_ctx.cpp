// The per-frame record of the tiles: membership of the selection and thumbnail look-ups.
#include "ui/views/tile_ctx.h"

#include <functional>

namespace views {

namespace {

constexpr int kTagShift = 32;

uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }

uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> kTagShift); }

}  // namespace

SelectedIds::SelectedIds(std::vector<std::string> selection) : ids(std::move(selection)) {
  if (ids.empty()) return;
  size_t size = 1;
  while (size < 2 * ids.size()) size <<= 1;
  slots_.assign(size, Slot{});
  const size_t mask = size - 1;
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint64_t hash = hash_of(ids[i]);
    const uint32_t tag = tag_of(hash);
    size_t at = hash & mask;
    bool present = false;
    for (; slots_[at].position != 0; at = (at + 1) & mask) {
      if (slots_[at].tag == tag && ids[slots_[at].position - 1] == ids[i]) {
        present = true;
        break;
      }
    }
    if (!present) slots_[at] = Slot{static_cast<uint32_t>(i + 1), tag};
  }
}

bool SelectedIds::contains(std::string_view id) const {
  if (slots_.empty()) return false;
  const uint64_t hash = hash_of(id);
  const uint32_t tag = tag_of(hash);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask; slots_[at].position != 0; at = (at + 1) & mask) {
    if (slots_[at].tag == tag && ids[slots_[at].position - 1] == id) return true;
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
