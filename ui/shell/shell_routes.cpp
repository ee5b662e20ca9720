// The window's routes: going to a route with back and forward history, and showing a given
// item or collection.
#include "ui/shell/shell.h"

namespace shell {

void Shell::navigate(const views::Route& to, Cx& cx) {
  overlays.overlay = overlays::Overlay::None{};
  if (to == route) {
    close_preview(false, cx);
    cx.notify();
    return;
  }
  history.resize(history_pos + 1);
  history.push_back(to);
  history_pos = history.size() - 1;
  route = to;
  selection.clear();
  close_preview(false, cx);
  body.canvas.reset();
  cx.notify();
}

void Shell::back(Cx& cx) {
  if (media.preview) {
    close_preview(false, cx);
    cx.notify();
    return;
  }
  if (history_pos == 0) return;
  --history_pos;
  route = history[history_pos];
  selection.clear();
  body.canvas.reset();
  cx.notify();
}

void Shell::forward(Cx& cx) {
  if (history_pos + 1 >= history.size()) return;
  ++history_pos;
  route = history[history_pos];
  selection.clear();
  body.canvas.reset();
  cx.notify();
}

void Shell::reveal(const core::RevealTarget& target, Cx& cx) {
  const records::LibraryPtr lib = library(cx.app());
  if (const auto* collection = std::get_if<core::RevealTarget::Collection>(&target.value)) {
    const records::Collection* c = lib->collection(collection->id);
    if (c && c->live()) navigate(views::Route::Collection{collection->id}, cx);
    return;
  }
  const std::string& id = std::get<core::RevealTarget::Item>(target.value).id;
  const records::Item* item = lib->item(id);
  if (!item) return;
  if (!route.matches(*item, *lib, views::inbox_id(*lib))) {
    if (!item->live()) {
      navigate(views::Route::Trash{}, cx);
    } else if (item->hiddenAt) {
      navigate(views::Route::Hidden{}, cx);
    } else {
      navigate(views::Route::All{}, cx);
    }
  }
  selection = {id};
  open_preview(id, false, cx);
  cx.notify();
}

}  // namespace shell
