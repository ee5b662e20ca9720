// The items that come into a route while its cards or timeline are scrolled down: they wait
// behind a marker at the top of the body ("3 new items") instead of taking places in the masonry
// above what the person looks at, which would send the tiles on screen to other columns. The
// view goes on showing the items it showed, less those removed and with their changes; when it
// is back at the top, everything shows. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "library/records.h"
#include "ui/views/route_listing.h"

namespace views {

class NewItems {
 public:
  // Takes the route's items as listed now, `listed`, which differ from the last ones only
  // where `patch` says. `replaced` are the items the last list held there, each still alive;
  // given, the items that were not among them wait (with those that waited already), else none
  // waits. Costs in proportion to what changed between the two lists, plus a copy of the shown
  // items' pointers while any waits.
  void take(const std::vector<records::ItemPtr>& listed, const ListPatch& patch,
            const std::vector<const records::Item*>* replaced);
  // Every item is shown again.
  void release();

  // How many items wait; none while nothing is held.
  size_t waiting() const { return waiting_.size(); }
  // The items shown while any waits: those of the last `listed` that do not, in their order.
  const std::vector<records::ItemPtr>& shown() const { return shown_; }

 private:
  // The ids of the items that wait.
  std::unordered_set<std::string> waiting_;
  // Per item of the last `listed`, whether it waits; and the items shown.
  std::vector<bool> waits_;
  std::vector<records::ItemPtr> shown_;
};

}  // namespace views
