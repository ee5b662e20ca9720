// The item counts the sidebar and the Settings library page show, kept for as long as their
// library snapshot is current, so that a frame of a 100,000-item library costs no walk over its
// items; a new snapshot is counted again only where it differs from the last (`SidebarTally`).
// The counts agree with `views::count_for` of the rows' routes. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/records.h"
#include "ui/views/route.h"

namespace views {

// What the sidebar counts of the items themselves, apart from their homes. Each count is defined
// here once (`add`, by the routes' own membership tests), and counts are added up and taken
// apart whole, so that no sum can leave one out.
struct ItemCounts {
  size_t all = 0;         // live and not hidden
  size_t favourites = 0;  // live favourites
  size_t trash = 0;       // in the Trash
  // Live items (hidden ones included) per kind, indexed by `records::ItemKind::Value`.
  std::array<size_t, 6> kinds{};

  // Counts `item` where it is listed.
  void add(const records::Item& item);
  ItemCounts& operator+=(const ItemCounts& other);
  ItemCounts& operator-=(const ItemCounts& other);
  bool operator==(const ItemCounts&) const = default;
};

struct SidebarCounts : ItemCounts {
  size_t inbox = 0;  // live, filed in the library's Inbox
  // Live items per home collection id.
  std::unordered_map<std::string, size_t> collections;

  // The count of a sidebar row's route; Hidden and Similar are not sidebar rows and count 0.
  size_t of(const Route& route) const;
  // The kinds the library holds outside the Trash, notes folded into documents, in the order of
  // their titles ("Documents", "Image", "Links", "Other", "Video").
  std::vector<records::ItemKind> kinds_present() const;
  bool operator==(const SidebarCounts&) const = default;
};

// One pass over the items and one over the homes.
SidebarCounts count_sidebar(const records::Library& library);

// The counts of `library`, made on the first call for this snapshot (from the last snapshot's
// where they share their parts) and kept until a call with another snapshot. Calls on two
// threads wait for each other; the counts stay valid until the next call with another snapshot.
const SidebarCounts& sidebar_counts(const records::LibraryPtr& library);

}  // namespace views
