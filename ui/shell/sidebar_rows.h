// What the sidebar of a library window lists, as plain values: the fixed places with their
// shortcuts, the collection tree (depth first, collapsed branches left out), and one row per kind
// the library holds. The sidebar's drawing (sidebar.cpp) turns these into elements; everything
// here is a pure function of the snapshot, its counts and the collapsed set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/records.h"
#include "ui/views/route.h"
#include "ui/views/sidebar_counts.h"

namespace shell {

// The chevron of a collection row: none without children.
enum class Disclosure : uint8_t { None, Expanded, Collapsed };

struct SidebarRow {
  views::Route route;
  std::string icon;  // built-in icon name
  size_t depth = 0;
  Disclosure disclosure = Disclosure::None;
  // The key cap shown instead of the count while Ctrl is held ("Ctrl+1").
  std::optional<std::string> shortcut;
  std::string title;
  size_t count = 0;

  // "nav-" and the route's debugging text: "nav-All", "nav-Kind(Document)".
  std::string element_id() const;
  bool operator==(const SidebarRow&) const = default;
};

struct SidebarContents {
  std::vector<SidebarRow> fixed;        // All, Inbox, Favourites, Trash
  std::vector<SidebarRow> collections;  // the tree, depth first
  // The library has a top-level collection: the hint is gone and the new-collection button
  // shows only while the pointer is over the COLLECTIONS header.
  bool has_top_level = false;
  std::vector<SidebarRow> kinds;  // TYPES, empty when the library holds no live item
};

// The icon of a kind's row and the route it goes to: Image "photo", Video "gallery", Links
// "globe", Documents (notes and documents) "folder", Other "folder" on its own route.
SidebarRow kind_row(records::ItemKind kind, const records::Library& library,
                    const views::SidebarCounts& counts);

// Appends the rows of `parent`'s children (the top level when none) at `depth`, each followed by
// the rows of its descendants unless it is collapsed.
void collection_rows(std::optional<std::string_view> parent, size_t depth,
                     const records::Library& library, const views::SidebarCounts& counts,
                     const std::set<std::string>& collapsed, std::vector<SidebarRow>& rows);

SidebarContents sidebar_contents(const records::Library& library,
                                 const views::SidebarCounts& counts,
                                 const std::set<std::string>& collapsed);

// Rows that take tiles dragged from the workspace: Inbox, Favourites, Trash, collections.
bool takes_items(const views::Route& route);
// Rows that take files dragged in from outside: All, Inbox, collections.
bool takes_files(const views::Route& route);

}  // namespace shell
