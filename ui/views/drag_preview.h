// The pill under the pointer while tiles or list rows are dragged: the pressed item's thumbnail
// (or a document icon), a label and, for several items, their number. A view entity made once
// per drag from the drag payload; it takes no input. Sizes in logical pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "kit/element.h"
#include "kit/entity.h"
#include "ui/views/tile_drag.h"

namespace kit {
class App;
class Window;
}  // namespace kit

namespace views {

// The widest the label grows before it is cut with an ellipsis.
inline constexpr float kDragLabelMaxWidth = 180;

struct DragPreview {
  std::optional<std::string> thumbnail;  // the thumbnail file of the pressed item
  std::string label;
  size_t count = 0;  // the number of dragged items

  static DragPreview from(const TileDrag& drag);
  kit::Element render(kit::Window& window, kit::Context<DragPreview>& cx);
};

// The drag view kit draws for a tile drag.
kit::Entity<DragPreview> new_drag_preview(const TileDrag& drag, kit::Window& window, kit::App& app);

}  // namespace views
