// The shelf's exchanges with other applications: drops taken on a page or a row, cells opened
// with the desktop, and cells dragged out as files or web addresses.
#include <cmath>

#include "library/url.h"
#include "ui/capture/rail_downloads.h"
#include "ui/capture/shelf_view.h"
#include "ui/core/open_address.h"
#include "ui/desktop/drag_out.h"

namespace shelf {

// The open page decides first. Only on the root page does the row under the drag matter, and
// whatever is left goes to the Inbox. The collection stays empty when the library has no Inbox, so
// callers must accept a target that names neither Downloads nor a collection.
DropTarget ShelfView::drop_target(const kit::App& app) const {
  const records::Library& library = *model_.read(app).library();
  const records::Collection* inbox = library.inbox();
  const std::optional<std::string> inbox_id =
      inbox ? std::optional<std::string>(inbox->id) : std::nullopt;
  switch (page_.kind) {
    case ShelfPage::Kind::Downloads:
      return {true, std::nullopt};
    case ShelfPage::Kind::Inbox:
      return {false, inbox_id};
    case ShelfPage::Kind::Collection:
      return {false, page_.collection_id};
    case ShelfPage::Kind::Rows:
      break;
  }
  if (hover_) {
    // The rows are listed anew, so hover_, set by an earlier drag_over, may now lie past the end.
    // The size check then sends the drop to the Inbox.
    const std::vector<ShelfRow> listed = rows(library);
    if (*hover_ < listed.size()) {
      const ShelfRow& row = listed[*hover_];
      switch (row.kind) {
        case ShelfRow::Kind::Downloads:
          return {true, std::nullopt};
        case ShelfRow::Kind::Inbox:
          return {false, inbox_id};
        case ShelfRow::Kind::Collection:
          return {false, row.id};
      }
    }
  }
  return {false, inbox_id};
}

void ShelfView::drag_over(float y, float offset, Cx& cx) {
  std::optional<size_t> now;
  // A search replaces the rows with cells, so no row can be hovered while the query has text.
  if (page_.kind == ShelfPage::Kind::Rows && query(cx.app()).empty()) {
    now = hover_row(y, offset, current_rows(cx.app()).size());
  }
  // Testing drag_over_ as well lets the first event through when no row is hit: hover_ is empty
  // before and after, yet the flag must still turn on.
  if (now == hover_ && drag_over_) return;
  hover_ = now;
  drag_over_ = true;
  cx.notify();
}

void ShelfView::clear_hover(Cx& cx) {
  hover_.reset();
  drag_over_ = false;
  cx.notify();
}

void ShelfView::drop_payload(desktop::drop::DropPayload payload, Cx& cx) {
  // The target depends on hover_, so it must be read before the reset below.
  const DropTarget target = drop_target(cx.app());
  if (target.downloads) {
    rail::save_to_downloads(std::move(payload), cx.app());
    // The weak handle keeps the wait from holding the view alive, and detach lets the task outlast
    // this call.
    cx.spawn([](kit::WeakEntity<ShelfView> weak, kit::App& app) -> kit::Task {
        co_await app.timer(kDownloadsReload);
        weak.update(app, [](ShelfView& self, Cx& cx) { self.opened(cx); });
      })
        .detach();
  } else {
    model_.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.add_drop(std::move(payload), target.collection, mcx);
    });
  }
  hover_.reset();
  drag_over_ = false;
  cx.notify();
}

void ShelfView::activate_cell(const ShelfCell& cell, Cx& cx) {
  if (const auto* download = std::get_if<downloads::Download>(&cell)) {
    if (auto address = url::from_file_path(download->path)) {
      cx.app().platform().open_url(address->href());
    }
    // Returns even when no file address could be made, because std::get below would throw on a
    // download.
    return;
  }
  const records::ItemPtr& item = std::get<records::ItemPtr>(cell);
  // Recorded ahead of both ways of opening, so links that leave through the early return count
  // too.
  model_.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.record_open(item->id, mcx);
  });
  if (item->kind == records::ItemKind::Link && item->sourceURL) {
    (void)core::open_address(cx.app(), *item->sourceURL);
    return;
  }
  cx.emit(ShelfEvent{ShelfEvent::Open{item->id}});
}

void ShelfView::press_cell(const ShelfCell& cell, kit::Point at) {
  pending_drag_ = cell;
  press_at_ = at;
}

void ShelfView::begin_drag(const kit::MouseMoveEvent& event, kit::Window& window, Cx& cx) {
  if (!pending_drag_) return;
  if (event.pressed_button != kit::MouseButton::Left) {
    pending_drag_.reset();
    return;
  }
  const kit::Point d = event.position - press_at_;
  // Measured from the press, not from the last move, so slow steps add up: 3 across and 4 down
  // make 5. Until the distance is reached the press stays pending.
  if (std::hypot(d.x, d.y) < kDragOutDistance) return;
  // Taken and cleared before anything can return, so one press starts at most one drag.
  const ShelfCell cell = std::move(*pending_drag_);
  pending_drag_.reset();

  std::optional<desktop::DragOut> out;
  std::optional<std::string> picture;
  if (const auto* download = std::get_if<downloads::Download>(&cell)) {
    out = desktop::DragFile{download->path.string()};
    if (is_picture_path(download->path)) picture = download->path.string();
  } else {
    const records::Item& item = *std::get<records::ItemPtr>(cell);
    if (auto thumb = model_.read(cx.app()).thumb(item.id)) picture = thumb->path.string();
    // A link goes out as its address even when it has a path. Other items prefer their file and
    // use the address only without one.
    if (item.kind == records::ItemKind::Link && item.sourceURL) {
      out = desktop::DragUrl{*item.sourceURL};
    } else if (item.path) {
      out = desktop::DragFile{(*item.path).string()};
    } else if (item.sourceURL) {
      out = desktop::DragUrl{*item.sourceURL};
    }
  }
  if (!out) return;
  (void)desktop::begin_drag_out(window, cx.app(), {*out}, picture);
}

}  // namespace shelf
