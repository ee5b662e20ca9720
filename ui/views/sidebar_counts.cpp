#include "ui/views/sidebar_counts.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "ui/views/sidebar_tally.h"

namespace views {

namespace {

size_t index_of(records::ItemKind kind) {
  return static_cast<size_t>(kind.value);
}

}  // namespace

void ItemCounts::add(const records::Item& item) {
  if (in_trash(item)) {
    ++trash;
    return;
  }
  if (in_all(item)) ++all;
  if (in_favourites(item)) ++favourites;
  ++kinds[index_of(item.kind)];
}

ItemCounts& ItemCounts::operator+=(const ItemCounts& other) {
  all += other.all;
  favourites += other.favourites;
  trash += other.trash;
  for (size_t k = 0; k < kinds.size(); ++k) kinds[k] += other.kinds[k];
  return *this;
}

ItemCounts& ItemCounts::operator-=(const ItemCounts& other) {
  all -= other.all;
  favourites -= other.favourites;
  trash -= other.trash;
  for (size_t k = 0; k < kinds.size(); ++k) kinds[k] -= other.kinds[k];
  return *this;
}

size_t SidebarCounts::of(const Route& route) const {
  if (route.is<Route::All>()) return all;
  if (route.is<Route::Inbox>()) return inbox;
  if (route.is<Route::Favourites>()) return favourites;
  if (route.is<Route::Trash>()) return trash;
  const auto of_kind = [&](records::ItemKind listed) {
    size_t n = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
      if (kind_lists(listed, records::ItemKind(static_cast<records::ItemKind::Value>(k)))) {
        n += kinds[k];
      }
    }
    return n;
  };
  if (route.is<Route::Links>()) return of_kind(records::ItemKind::Link);
  if (const auto* kind = route.get<Route::Kind>()) return of_kind(kind->kind);
  if (const auto* collection = route.get<Route::Collection>()) {
    const auto it = collections.find(collection->id);
    return it == collections.end() ? 0 : it->second;
  }
  return 0;
}

std::vector<records::ItemKind> SidebarCounts::kinds_present() const {
  std::vector<records::ItemKind> present;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == 0) continue;
    records::ItemKind kind(static_cast<records::ItemKind::Value>(i));
    if (kind == records::ItemKind::Text) kind = records::ItemKind::File;
    if (std::find(present.begin(), present.end(), kind) == present.end()) present.push_back(kind);
  }
  std::sort(present.begin(), present.end(),
            [](records::ItemKind a, records::ItemKind b) { return kind_title(a) < kind_title(b); });
  return present;
}

SidebarCounts count_sidebar(const records::Library& library) {
  SidebarCounts counts;
  for (const records::ItemPtr& item : library.items()) counts.add(*item);
  // Homes share one text per collection: count by that text's address, name them once at the
  // end, rather than hashing an id per item.
  std::unordered_map<const std::string*, size_t> per_home;
  library.homes().for_each([&](std::string_view item_id, const records::CollectionRef& home) {
    if (!home) return;
    const records::Item* item = library.item(item_id);
    if (item && item->live()) ++per_home[home.get()];
  });
  const std::optional<std::string_view> inbox = inbox_id(library);
  for (const auto& [home, n] : per_home) {
    counts.collections[*home] += n;
    if (inbox && *home == *inbox) counts.inbox += n;
  }
  return counts;
}

const SidebarCounts& sidebar_counts(const records::LibraryPtr& library) {
  // One tally: every window of the process shows the same model's snapshot. The snapshot counted
  // last is held, so that the store copies it rather than change it under its counts; the next
  // snapshot lets it go. A start counts its first snapshot on another thread while the window
  // is made: the lock makes a frame that asks meanwhile wait for that count.
  static std::mutex counting;
  const std::lock_guard lock(counting);
  static SidebarTally tally;
  static records::LibraryPtr counted;
  static const SidebarCounts* counts = nullptr;
  static const SidebarCounts kNone;
  if (!library) return kNone;
  if (library != counted) {
    counts = &tally.count(*library);
    counted = library;
  }
  return *counts;
}

}  // namespace views
