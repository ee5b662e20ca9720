// Moving tiles on the canvas board and panning it with the hand tool: the press on a tile arms a
// drag, pointer moves carry the dragged tiles (or the pan) along, and the release saves the moved
// tiles' places for the route's board in one write, on top of everything saved there.
#include <cmath>
#include <set>
#include <string>

#include "kit/app.h"
#include "ui/views/canvas_board.h"
#include "ui/views/canvas_layout.h"
#include "ui/views/route_items.h"

namespace views {

namespace {

// Writes a finished drag's positions through the library model (no undo step; a failure is the
// model's to report).
void save_positions(const kit::Entity<model::LibraryModel>& library_model, kit::App& app,
                    const std::string& board, const ::canvas::Positions& positions) {
  library_model.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_canvas_positions(board, positions, mcx);
  });
}

}  // namespace

void begin_canvas_drag(BodyState& body, const Route& route, const Selection& selection,
                       const records::Library& library, const model::ThumbMemo& thumbnails,
                       const std::string& id, kit::Point at) {
  if (body.canvas.tool == ::canvas::Tool::Hand) return;
  const std::vector<::canvas::Placed> placed =
      board(body, route, items_for(route, library), library, thumbnails);
  std::set<std::string> group;
  if (selection.contains(id)) {
    group.insert(selection.begin(), selection.end());
  } else {
    group.insert(id);
  }
  body.canvas.drag =
      ::canvas::BoardDrag{route.board_key(library), ::canvas::drag_group(placed, group), at, false};
}

BoardReply canvas_mouse_move(BodyState& body, const kit::MouseMoveEvent& event,
                             const kit::Entity<model::LibraryModel>& model, kit::App& app) {
  BoardReply reply;
  if (!event.dragging()) {
    if (body.canvas.drag) {
      reply.redraw = canvas_mouse_up(body, model, app);
    } else {
      body.canvas.pan.reset();
    }
    return reply;
  }
  if (body.canvas.drag) {
    ::canvas::BoardDrag& drag = *body.canvas.drag;
    const kit::Point d = (event.position - drag.start) * (1.0f / body.canvas.zoom);
    if (!drag.moved && std::abs(d.x) + std::abs(d.y) > ::canvas::kDragThreshold) {
      drag.moved = true;
      reply.drop_click = true;
    }
    if (!drag.moved) return reply;
    for (const auto& [id, pos] : drag.dragged) {
      body.canvas.live[id] = records::CanvasPos{pos.x + d.x, pos.y + d.y, pos.scale, pos.z};
    }
    reply.redraw = true;
    return reply;
  }
  if (body.canvas.pan) {
    body.canvas.scroll.set_offset(body.canvas.pan->offset +
                                  (event.position - body.canvas.pan->pointer));
    reply.redraw = true;
  }
  return reply;
}

bool canvas_mouse_up(BodyState& body, const kit::Entity<model::LibraryModel>& model,
                     kit::App& app) {
  body.canvas.pan.reset();
  std::optional<::canvas::BoardDrag> drag = std::move(body.canvas.drag);
  body.canvas.drag.reset();
  if (!drag) return false;
  if (drag->moved) {
    const records::LibraryPtr lib = model.read(app).library();
    const int64_t top = ::canvas::max_z(lib->board(drag->board));
    const ::canvas::Positions positions = ::canvas::moved_positions(*drag, body.canvas.live, top);
    if (!positions.empty()) save_positions(model, app, drag->board, positions);
  }
  body.canvas.live.clear();
  return true;
}

}  // namespace views
