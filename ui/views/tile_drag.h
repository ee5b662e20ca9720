// What a tile or list row dragged out of the workspace carries: the dragged item ids in order,
// the pressed item's thumbnail and the label the drag preview shows. Read by the sidebar's rows
// and other drop targets inside the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace views {

struct TileDrag {
  std::vector<std::string> ids;
  std::optional<std::string> thumbnail;
  std::string label;
};

}  // namespace views
