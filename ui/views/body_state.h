// The workspace body's state in a library window: the view mode, the canvas board, where the
// last layout put the tiles (`spots`), the grid's motion, the running scroll glide, and the
// body's memos of the route's items. The Shell holds one `BodyState` by value. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/records.h"
#include "ui/views/body_memo.h"
#include "ui/views/canvas_state.h"
#include "ui/views/grid_motion.h"
#include "ui/views/new_items.h"
#include "ui/views/route.h"
#include "ui/views/route_listing.h"
#include "ui/views/scroll_anchor.h"
#include "ui/views/scroll_glide.h"
#include "ui/views/spot.h"

namespace views {

enum class ViewMode : uint8_t { Cards, List, Timeline, Canvas };

struct BodyState {
  ViewMode view_mode = ViewMode::Cards;
  ::canvas::CanvasState canvas;
  Spots spots;
  bool spots_on_board = false;
  GridMotion motion;
  std::optional<::scroll::Glide> glide;
  bool glide_on_board = false;
  // The grid's motion of the last drawn body still runs: the window draws the next frame.
  bool wants_frame = false;

  // The route's items of the last frame, with the snapshot and route they were taken from, and
  // the ids of the tiles or rows built: those on screen first, then those of the band beyond it,
  // each part in route order (the model makes the thumbnails in this order first).
  records::LibraryPtr items_from;
  views::Route items_route;
  std::vector<records::ItemPtr> items;
  // Lists `items` again from what a new snapshot changed.
  RouteListing listing;
  // The items that came in while the cards or the timeline were scrolled down (new_items.h):
  // while any waits, the body shows the others. `hold_new` tells that the view is scrolled
  // down there now, so that the items a new snapshot brings wait.
  NewItems new_items;
  bool hold_new = false;
  std::vector<std::string> built;
  // While a frame is built, its tiles beyond the screen; they join `built` at the end.
  std::vector<std::string> built_beyond;
  // The tile or row the last frame of the cards, the list or the timeline was held by
  // (scroll_anchor.h), for the next frame.
  std::optional<ScrollAnchor> anchor;
  // The per-snapshot memos and per-frame buffers of the views (body_memo.h).
  BodyMemo memo;
  // The snapshot and route the spots were last laid out for: while both hold, every spot is
  // one of the route's items.
  records::LibraryPtr spots_from;
  views::Route spots_route;
};

}  // namespace views
