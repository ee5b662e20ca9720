// The workspace body: the route's items in the view mode (cards, list, timeline, or the canvas
// board of canvas_board.h) or the empty state; the drop overlay over it; and what the window and
// the tests ask of its last frame. Drawn from the body's own `BodyState` and what it reads of the
// window (`ViewFrame`), rebuilt every frame; sizes are logical pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/views/body_state.h"
#include "ui/views/route.h"
#include "ui/views/view_frame.h"

namespace kit {
class Window;
}  // namespace kit

namespace views {

// The route's items in the current view mode, or the empty state; records `spots`, and whether
// the grid's motion asks for the next frame (`BodyState::wants_frame`).
kit::Element render_body(BodyState& body, const ViewFrame& view, float width, float height,
                         kit::Window& window);
// The route's items, made again only for a new snapshot or another route.
const std::vector<records::ItemPtr>& body_items(BodyState& body, const Route& route,
                                                const records::LibraryPtr& library);
// Where item `id` stands among `items`, if it is there.
std::optional<size_t> position_of(const std::vector<records::ItemPtr>& items,
                                  const std::string& id);
// Whether an item has a tile or row built in the last frame of the workspace.
bool tile_visible(const BodyState& body, const std::string& id);
// Records a tile or row a view builds, on screen or in the band beyond it (`BodyState::built`).
void note_built(BodyState& body, const std::string& id, bool on_screen);
// Makes `spots` hold every tile's place: the cards lay out only as far as a frame builds, and
// what reads the places of the tiles beyond (the keyboard, a step of the preview) asks first.
void lay_out_all(BodyState& body);

// The views of the body (body_cards.cpp, body_list.cpp, body_timeline.cpp, body_empty.cpp).
// Each follows `anchor`, the tile or row the last frame was held by (scroll_anchor.h), and
// notes the one this frame is held by in `BodyState::anchor`.
kit::Element render_cards(BodyState& body, const ViewFrame& view,
                          const std::vector<records::ItemPtr>& items, float width, float height,
                          const std::optional<ScrollAnchor>& anchor, kit::Window& window);
kit::Element render_list(BodyState& body, const ViewFrame& view,
                         const std::vector<records::ItemPtr>& items, float height,
                         const std::optional<ScrollAnchor>& anchor);
kit::Element render_timeline(BodyState& body, const ViewFrame& view,
                             const std::vector<records::ItemPtr>& items, float width, float height,
                             const std::optional<ScrollAnchor>& anchor);
kit::Element render_empty(const ViewFrame& view);
// The marker of the `count` items that wait while the cards or the timeline are scrolled down
// (body_new_items.cpp), laid over the top of the view.
kit::Element render_new_items(size_t count, const ViewFrame& view);
// One button of the empty state: the accent fill when primary, else the faint wash.
kit::Element empty_button(std::string id, std::string_view label, bool primary,
                          const theme::Theme& theme);

// The drop overlay over the workspace, naming where things dropped on `route` go: always built,
// shown while something is `dragging` in (body_drop.cpp).
kit::Element render_drop_target(const Route& route, const records::Library& library, bool dragging,
                                const theme::Theme& theme);

}  // namespace views
