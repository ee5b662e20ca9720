// The full-window layer of an open menu: the plus and more menus under the header and the item
// and collection menus at the pointer, each over a clear scrim whose press closes the menu.
// Called by the overlay slot while it holds one of these menus.
#pragma once

#include <optional>

#include "kit/element.h"
#include "kit/window.h"
#include "ui/shell/shell.h"

namespace overlays {

// The context menus' entry: a fade while dropping this far into place.
inline constexpr double kContextInMs = 150;
inline constexpr float kContextInDrop = 4;

// A clear full-window backdrop, id "scrim"; a left or right press on it closes the overlay.
kit::Element menu_scrim(shell::Shell::Cx& cx);

// The layer of the menu the overlay slot holds; none when it holds no menu.
std::optional<kit::Element> menu_layer(shell::Shell& shell, kit::Window& window,
                                       shell::Shell::Cx& cx);

}  // namespace overlays
