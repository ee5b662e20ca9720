// What a tile or list row dragged out of the workspace carries: the dragged item ids in order,
// the pressed item's thumbnail and the label the drag preview shows. Read by the sidebar's rows
// and other drop targets inside the window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace views {

struct TileDrag {
  // Shared: every selected tile of a frame carries the same list of the selection's ids.
  std::shared_ptr<const std::vector<std::string>> ids;
  std::optional<std::string> thumbnail;
  std::string label;

  // The dragged ids (empty when none were given).
  const std::vector<std::string>& item_ids() const {
    static const std::vector<std::string> none;
    return ids ? *ids : none;
  }
};

}  // namespace views
