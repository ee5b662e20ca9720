// Dragging items out of a panel into other applications: files and web addresses handed to the
// system drag (through kit) with the thumbnail, 72 px, as the picture under the pointer.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/drag.h"

namespace kit {
class App;
class Window;
}  // namespace kit

namespace desktop {

// One item dragged out: a file path, or a web address.
struct DragFile {
  std::string path;
};
struct DragUrl {
  std::string address;
};
using DragOut = std::variant<DragFile, DragUrl>;

// The side of the square picture under the pointer, in px.
inline constexpr int kDragOutPicture = 72;

// What other applications are offered: "text/uri-list" of every item (files as file URLs),
// and for web addresses "text/x-moz-url" (UTF-16, address and title lines) and "text/plain".
// Items that make no URL (an empty path, an invalid address) are left out.
kit::DragData drag_out_data(const std::vector<DragOut>& items);

// Starts the system drag from the window; false when there is nothing to drag or the drag
// could not start (no button held).
bool begin_drag_out(kit::Window& window, kit::App& app, const std::vector<DragOut>& items,
                    const std::optional<std::string>& image_path);

}  // namespace desktop
