// The data of the drag under way as its source gives it, read over an X connection of our own:
// Qt's X11 layer converts some types before the application sees them (Mozilla's
// "text/x-moz-url" arrives as "text/uri-list", the address without its title). Main thread,
// during a drop.
#pragma once

#include <optional>
#include <string>

namespace desktop {

// The bytes the owner of the drag selection (`XdndSelection`) gives for the MIME type; nothing
// off X11, when no drag is under way, when the source has no such type or does not answer
// within a second, or for data too large to come in one piece.
std::optional<std::string> drag_source_data(const std::string& mime_type);

}  // namespace desktop
