// The workspace body: the route's items in the view mode (cards, list, timeline, or the canvas
// board of canvas_board.h) or the empty state; the drop overlay over it; and what the window and the tests ask of its last frame. View code of the
// Shell over its `BodyState`, rebuilt every frame; sizes are logical pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"
#include "ui/views/body_state.h"

namespace views {

using Cx = shell::Shell::Cx;

// The route's items in the current view mode, or the empty state; records `spots`.
kit::Element render_body(shell::Shell& shell, float width, float height, kit::Window& window,
                         Cx& cx);
// The route's items, made again only for a new snapshot or another route.
const std::vector<records::ItemPtr>& body_items(shell::Shell& shell,
                                                const records::LibraryPtr& library);
// Where item `id` stands among `items`, if it is there.
std::optional<size_t> position_of(const std::vector<records::ItemPtr>& items,
                                  const std::string& id);
// Whether an item has a tile or row built in the last frame of the workspace.
bool tile_visible(const BodyState& body, const std::string& id);

// The views of the body (body_cards.cpp, body_list.cpp, body_timeline.cpp, body_empty.cpp).
kit::Element render_cards(shell::Shell& shell, const std::vector<records::ItemPtr>& items,
                          float width, float height, kit::Window& window, Cx& cx);
kit::Element render_list(shell::Shell& shell, const std::vector<records::ItemPtr>& items,
                         float height, kit::Window& window, Cx& cx);
kit::Element render_timeline(shell::Shell& shell, const std::vector<records::ItemPtr>& items,
                             float width, float height, Cx& cx);
kit::Element render_empty(const shell::Shell& shell, const records::Library& library,
                          kit::Window& window, Cx& cx);
// One button of the empty state: the accent fill when primary, else the faint wash.
kit::Element empty_button(std::string id, std::string_view label, bool primary,
                          const theme::Theme& theme);

// The drop overlay over the workspace: always built, shown while something is dragged in
// (body_drop.cpp).
kit::Element render_drop_target(const shell::Shell& shell, const theme::Theme& theme, Cx& cx);

}  // namespace views
