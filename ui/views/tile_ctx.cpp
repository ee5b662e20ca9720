// The per-frame record of the tiles: membership of the selection and thumbnail look-ups.
#include "ui/views/tile_ctx.h"

namespace views {

bool TileCtx::is_selected(std::string_view id) const {
  return selected && selected->contains(id);
}

size_t TileCtx::selected_count() const {
  return selected ? selected->ids().size() : 0;
}

const thumbs::Thumb* TileCtx::thumb(std::string_view id) const {
  if (!thumbnails) return nullptr;
  const auto* found = thumbnails->find(id);
  return found ? found->get() : nullptr;
}

}  // namespace views
