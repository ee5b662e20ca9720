// The per-frame record of the tiles: membership of the selection and thumbnail look-ups.
#include "ui/views/tile_ctx.h"

namespace views {

SelectedIds::SelectedIds(std::vector<std::string> selection) : ids(std::move(selection)) {
  set.reserve(ids.size());
  for (const std::string& id : ids) set.insert(id);
}

bool TileCtx::is_selected(std::string_view id) const {
  return selected && selected->set.contains(id);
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
