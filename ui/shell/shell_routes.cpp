// The window's routes: the items of a route, going to a route with back and forward history,
// and showing a given item or collection.
#include <iterator>

#include "library/util/fan_out.h"
#include "ui/intel/meaning_hits.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

// A route's items are listed on several threads for a large library, each taking kListEach
// items at least.
constexpr size_t kListEach = 16'384;
constexpr size_t kListThreads = 4;

}  // namespace

std::vector<records::ItemPtr> Shell::items_for(const views::Route& route,
                                               const records::Library& library) {
  std::vector<records::ItemPtr> items;
  if (const auto* similar = route.get<views::Route::Similar>()) {
    for (const auto& [id, score] : intel::similar(library, similar->id)) {
      if (records::ItemPtr item = library.entry(id)) items.push_back(std::move(item));
    }
    return items;
  }
  const std::optional<std::string_view> inbox = views::inbox_id(library);
  const util::ChunkedList<records::ItemPtr>& all = library.items();
  // A large library is listed in parts on several threads (a start's first frame waits for
  // its list), each part's items then moved into one list in order.
  const size_t parts = util::parts_for(all.size(), kListEach, kListThreads);
  std::vector<std::vector<records::ItemPtr>> listed(parts);
  util::fan_out(parts, [&](size_t part) {
    all.for_range(all.size() * part / parts, all.size() * (part + 1) / parts,
                  [&](const records::ItemPtr& item) {
                    if (route.matches(*item, library, inbox)) listed[part].push_back(item);
                  });
  });
  size_t total = 0;
  for (const auto& part : listed) total += part.size();
  items.reserve(total);
  for (auto& part : listed) std::move(part.begin(), part.end(), std::back_inserter(items));
  return items;
}

size_t Shell::count_for(const views::Route& route, const records::Library& library) {
  if (const auto* similar = route.get<views::Route::Similar>()) {
    return intel::similar(library, similar->id).size();
  }
  const std::optional<std::string_view> inbox = views::inbox_id(library);
  size_t count = 0;
  for (const records::ItemPtr& item : library.items()) {
    if (route.matches(*item, library, inbox)) ++count;
  }
  return count;
}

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
