// The items of a route and their count, listed in parts on several threads for a large library.
#include "ui/views/route_items.h"

#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "library/util/fan_out.h"
#include "ui/intel/meaning_hits.h"

namespace views {

namespace {

// A route's items are listed on several threads for a large library, each taking kListEach
// items at least.
constexpr size_t kListEach = 16'384;
constexpr size_t kListThreads = 4;

}  // namespace

std::vector<records::ItemPtr> items_for(const Route& route, const records::Library& library) {
  std::vector<records::ItemPtr> items;
  if (const auto* similar = route.get<Route::Similar>()) {
    for (const auto& [id, score] : intel::similar(library, similar->id)) {
      if (records::ItemPtr item = library.entry(id)) items.push_back(std::move(item));
    }
    return items;
  }
  const std::optional<std::string_view> inbox = inbox_id(library);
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

size_t count_for(const Route& route, const records::Library& library) {
  if (const auto* similar = route.get<Route::Similar>()) {
    return intel::similar(library, similar->id).size();
  }
  const std::optional<std::string_view> inbox = inbox_id(library);
  size_t count = 0;
  for (const records::ItemPtr& item : library.items()) {
    if (route.matches(*item, library, inbox)) ++count;
  }
  return count;
}

}  // namespace views
