// The window's routes: going to a route with back and forward history, showing a given item or
// collection, and leaving a collection that went.
#include <string>
#include <utility>
#include <vector>

#include "ui/model/model_notices.h"
#include "ui/shell/notice_texts.h"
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
  drop_gone_places(*library(cx.app()));
  if (history_pos == 0) return;
  --history_pos;
  route = history[history_pos];
  selection.clear();
  body.canvas.reset();
  cx.notify();
}

void Shell::forward(Cx& cx) {
  drop_gone_places(*library(cx.app()));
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

void Shell::drop_gone_places(const records::Library& lib) {
  std::vector<views::Route> kept;
  size_t pos = 0;
  for (size_t i = 0; i < history.size(); ++i) {
    // Two places that met where a gone one stood between them are one.
    if (!history[i].gone(lib) && (kept.empty() || kept.back() != history[i])) {
      kept.push_back(history[i]);
    }
    if (i == history_pos) pos = kept.empty() ? 0 : kept.size() - 1;
  }
  if (kept.empty()) kept.emplace_back();
  history = std::move(kept);
  history_pos = pos;
}

void Shell::leave_gone_route(Cx& cx) {
  const records::LibraryPtr lib = library(cx.app());
  if (!route.gone(*lib)) return;
  const records::Collection* shown = lib->collection(*route.collection_id());
  GoneNotice gone{
      shown ? collection_gone_notice(shown->name) : std::string(kCollectionGone), {}, 0};
  // The model's word of the deletion names the collection or one it was in.
  for (const records::Collection* c = shown; c && gone.said.size() <= lib->collections().size();
       c = c->parentId ? lib->collection(*c->parentId) : nullptr) {
    gone.said.push_back(model::deleted_notice(c->name));
  }
  // The Inbox becomes the place after the last one left, as a navigation makes it; what the
  // window selected or previews went to the Inbox too, and what it has open stays open.
  drop_gone_places(*lib);
  const views::Route inbox = views::Route::Inbox{};
  history.resize(history_pos + 1);
  if (history.back() != inbox) {
    history.push_back(inbox);
    history_pos = history.size() - 1;
  }
  route = inbox;
  body.canvas.reset();
  toast(gone.text, false, cx);
  gone.gen = notices.toast_gen;
  notices.gone = std::move(gone);
}

}  // namespace shell
