// Moving tiles on the canvas board and panning it with the hand tool: the press on a tile arms a
// drag, pointer moves carry the dragged tiles (or the pan) along, and the release saves the moved
// tiles' places for the route's board in one write, on top of everything saved there.
#include <cmath>
#include <set>
#include <string>

#include "kit/app.h"
#include "ui/views/canvas_board.h"
#include "ui/views/canvas_layout.h"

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

void begin_canvas_drag(shell::Shell& shell, const std::string& id, float x, float y, Cx& cx) {
  BodyState& body = shell.body;
  if (body.canvas.tool == ::canvas::Tool::Hand) return;
  const records::LibraryPtr lib = shell.library(cx.app());
  const model::ThumbMemoPtr thumbnails = shell.library_model.read(cx.app()).thumb_memo();
  const std::vector<::canvas::Placed> placed =
      board(shell, shell.items_for(shell.route, *lib), *lib, *thumbnails);
  std::set<std::string> group;
  if (shell.selection.contains(id)) {
    group.insert(shell.selection.begin(), shell.selection.end());
  } else {
    group.insert(id);
  }
  body.canvas.drag = ::canvas::BoardDrag{
      shell.route.board_key(*lib), ::canvas::drag_group(placed, group), kit::Point{x, y}, false};
}

void canvas_mouse_move(shell::Shell& shell, const kit::MouseMoveEvent& event, Cx& cx) {
  BodyState& body = shell.body;
  if (!event.dragging()) {
    if (body.canvas.drag) {
      canvas_mouse_up(shell, cx);
    } else {
      body.canvas.pan.reset();
    }
    return;
  }
  if (body.canvas.drag) {
    ::canvas::BoardDrag& drag = *body.canvas.drag;
    const kit::Point d = (event.position - drag.start) * (1.0f / body.canvas.zoom);
    if (!drag.moved && std::abs(d.x) + std::abs(d.y) > ::canvas::kDragThreshold) {
      drag.moved = true;
      // A moved selection stays selected: the release ends the drag, not a click inside it.
      shell.pending_click.reset();
    }
    if (!drag.moved) return;
    for (const auto& [id, pos] : drag.dragged) {
      body.canvas.live[id] = records::CanvasPos{pos.x + d.x, pos.y + d.y, pos.scale, pos.z};
    }
    cx.notify();
    return;
  }
  if (body.canvas.pan) {
    body.canvas.scroll.set_offset(body.canvas.pan->offset +
                                  (event.position - body.canvas.pan->pointer));
    cx.notify();
  }
}

void canvas_mouse_up(shell::Shell& shell, Cx& cx) {
  BodyState& body = shell.body;
  body.canvas.pan.reset();
  std::optional<::canvas::BoardDrag> drag = std::move(body.canvas.drag);
  body.canvas.drag.reset();
  if (!drag) return;
  if (drag->moved) {
    const records::LibraryPtr lib = shell.library(cx.app());
    const int64_t top = ::canvas::max_z(lib->board(drag->board));
    const ::canvas::Positions positions = ::canvas::moved_positions(*drag, body.canvas.live, top);
    if (!positions.empty()) {
      save_positions(shell.library_model, cx.app(), drag->board, positions);
    }
  }
  body.canvas.live.clear();
  cx.notify();
}

}  // namespace views
