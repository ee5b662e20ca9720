#include "ui/views/route_listing.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#include "ui/views/route_items.h"

namespace views {

namespace {

// Whether `route`'s rule reads nothing of the library but the item: the items of a run then
// show as they did while the run stays.
bool reads_items_alone(const Route& route) {
  return !route.is<Route::Inbox>() && !route.is<Route::Collection>() && !route.is<Route::Similar>();
}

// The item list as runs of items that lie side by side in memory: its chunks.
template <class Run>
std::vector<Run> chunk_runs(const util::ChunkedList<records::ItemPtr>& items) {
  std::vector<Run> runs;
  items.for_each_chunk([&](const records::ItemPtr* first, size_t size) {
    if (size > 0) runs.push_back({first, size, 0});
  });
  return runs;
}

}  // namespace

void RouteListing::list_all(const Route& route, const records::Library& library,
                            std::vector<records::ItemPtr>& items, std::vector<Run>& runs) {
  items = items_for(route, library);
  items_matched_ = library.items().size();
  // The listed items come in the list's order: each run's are the next ones listed.
  size_t at = 0;
  for (Run& run : runs) {
    for (size_t i = 0; i < run.size && at < items.size(); ++i) {
      if (items[at] == run.first[i]) {
        ++run.shown;
        ++at;
      }
    }
  }
}

void RouteListing::list(const Route& route, const records::Library& library,
                        std::vector<records::ItemPtr>& items,
                        std::vector<const records::Item*>* replaced) {
  const auto note_replaced = [&](auto from, auto to) {
    if (!replaced) return;
    replaced->clear();
    replaced->reserve(static_cast<size_t>(to - from));
    for (auto it = from; it != to; ++it) replaced->push_back(it->get());
  };
  std::vector<Run> runs = chunk_runs<Run>(library.items());
  const bool follows = route_ && *route_ == route && reads_items_alone(route) &&
                       listed_into_ == &items && listed_size_ == items.size();
  if (!follows) {
    const size_t before = items.size();
    note_replaced(items.begin(), items.end());
    list_all(route, library, items, runs);
    patched_ = ListPatch{0, before, items.size()};
  } else {
    // The runs of the last snapshot that this one keeps, by where they lie.
    std::unordered_map<const records::ItemPtr*, size_t> kept;
    kept.reserve(runs_.size());
    for (size_t r = 0; r < runs_.size(); ++r) kept.emplace(runs_[r].first, r);
    std::vector<size_t> was(runs.size(), SIZE_MAX);
    for (size_t r = 0; r < runs.size(); ++r) {
      const auto found = kept.find(runs[r].first);
      if (found != kept.end() && runs_[found->second].size == runs[r].size) {
        was[r] = found->second;
      }
    }
    // Where each last run's items lie in the list.
    std::vector<size_t> starts(runs_.size() + 1, 0);
    for (size_t r = 0; r < runs_.size(); ++r) starts[r + 1] = starts[r] + runs_[r].shown;
    // The runs kept in their places at both ends leave their items where they are.
    size_t front = 0;
    while (front < runs.size() && front < runs_.size() && was[front] == front) ++front;
    size_t back = 0;
    while (back < runs.size() - front && back < runs_.size() - front &&
           was[runs.size() - 1 - back] == runs_.size() - 1 - back) {
      ++back;
    }
    // The runs between are matched again where they are new, taken from the list where kept.
    std::vector<records::ItemPtr> middle;
    items_matched_ = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
      Run& run = runs[r];
      if (r < front || r + back >= runs.size()) {
        run.shown = runs_[was[r]].shown;
      } else if (was[r] != SIZE_MAX) {
        run.shown = runs_[was[r]].shown;
        const auto from = items.begin() + static_cast<std::ptrdiff_t>(starts[was[r]]);
        middle.insert(middle.end(), from, from + static_cast<std::ptrdiff_t>(run.shown));
      } else {
        const size_t before = middle.size();
        for (size_t i = 0; i < run.size; ++i) {
          if (route.matches(*run.first[i], library, std::nullopt)) middle.push_back(run.first[i]);
        }
        run.shown = middle.size() - before;
        items_matched_ += run.size;
      }
    }
    const auto lo = items.begin() + static_cast<std::ptrdiff_t>(starts[front]);
    const auto hi = items.begin() + static_cast<std::ptrdiff_t>(starts[runs_.size() - back]);
    patched_ = ListPatch{starts[front], static_cast<size_t>(hi - lo), middle.size()};
    note_replaced(lo, hi);
    if (static_cast<size_t>(hi - lo) == middle.size()) {
      std::move(middle.begin(), middle.end(), lo);
    } else {
      const auto at = items.erase(lo, hi);
      items.insert(at, std::make_move_iterator(middle.begin()),
                   std::make_move_iterator(middle.end()));
    }
  }
  route_ = route;
  listed_into_ = &items;
  listed_size_ = items.size();
  items_ = library.items();
  runs_ = std::move(runs);
}

}  // namespace views
