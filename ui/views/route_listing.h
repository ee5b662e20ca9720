// The items of a route in one library snapshot after another, matched again only in the chunks
// of the library's item list that differ from the last snapshot's: a snapshot made by a change
// shares most of its item chunks with the one before, so that a change to a 100,000-item
// library costs a walk over a chunk or two of items and a patch of the list where they lie.
// Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "library/records.h"
#include "ui/views/route.h"

namespace views {

// Where a list of items was patched: its items [from, from + added) took the places of `removed`
// items there, and those before and after stayed as they were.
struct ListPatch {
  size_t from = 0;
  size_t removed = 0;
  size_t added = 0;
};

class RouteListing {
 public:
  // Makes `items` the items of `route` in `library`, as `items_for` lists them. When the last
  // call listed the same route into the same list, and the route's rule reads the items alone,
  // only the items of chunks that are not the last snapshot's are matched again, and `items`
  // changes only where they lie. With `replaced`, that is given the items `items` held where it
  // changed (`patched`), in order.
  void list(const Route& route, const records::Library& library,
            std::vector<records::ItemPtr>& items,
            std::vector<const records::Item*>* replaced = nullptr);
  // How many items the last `list` matched against the route (tests count what a change costs).
  size_t items_matched() const { return items_matched_; }
  // Where the last `list` changed the list it was given: all of it when it listed everything
  // again.
  const ListPatch& patched() const { return patched_; }

 private:
  // A stretch of the item list lying in one piece of memory (a chunk of it), and how many of
  // its items the route shows. While `items_` holds it, it holds the same items.
  struct Run {
    const records::ItemPtr* first = nullptr;
    size_t size = 0;
    size_t shown = 0;
  };
  // Lists everything again, and counts each run's items shown.
  void list_all(const Route& route, const records::Library& library,
                std::vector<records::ItemPtr>& items, std::vector<Run>& runs);

  std::optional<Route> route_;
  // The list the last call wrote, and how long it was then.
  const std::vector<records::ItemPtr>* listed_into_ = nullptr;
  size_t listed_size_ = 0;
  // The last snapshot's item list (sharing its chunks, which keeps them as they are) and runs.
  util::ChunkedList<records::ItemPtr> items_;
  std::vector<Run> runs_;
  size_t items_matched_ = 0;
  ListPatch patched_;
};

}  // namespace views
