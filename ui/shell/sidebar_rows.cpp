/*
 * Turns a library snapshot into the flat lists of rows the sidebar draws, and decides which routes
 * accept dropped items or files. `sidebar_contents` is the way in: it makes the fixed places,
 * walks the collection tree through `collection_rows` and adds a row for each kind the counts
 * report. All of them pass through `make_row`, which takes title and count from the route. Nothing
 * is kept between calls; the folded state comes in as the `collapsed` set.
 */
#include "ui/shell/sidebar_rows.h"

#include "ui/core/actions.h"
#include "ui/core/keymap.h"

namespace shell {

namespace {

struct FixedPlace {
  views::Route route;
  const char* icon;
  // A function and not a stored string, so the text is asked for when the rows are built and not
  // while the static table is being set up.
  std::string (*shortcut)();  // the keys of the place's Go action
};

const FixedPlace kFixedPlaces[] = {
    {views::Route::All{}, "layers", [] { return core::cap_text(core::GoAll{}); }},
    {views::Route::Inbox{}, "inbox", [] { return core::cap_text(core::GoInbox{}); }},
    {views::Route::Favourites{}, "star", [] { return core::cap_text(core::GoFavourites{}); }},
    {views::Route::Trash{}, "trash-bin-minimalistic",
     [] { return core::cap_text(core::GoTrash{}); }},
};

SidebarRow make_row(views::Route route, std::string icon, const records::Library& library,
                    const views::SidebarCounts& counts) {
  SidebarRow row;
  // Title and count are read from `route` before it is moved into the row; after the move it could
  // no longer be relied on.
  row.title = route.title(library);
  row.count = counts.of(route);
  row.route = std::move(route);
  row.icon = std::move(icon);
  return row;
}

}  // namespace

std::string SidebarRow::element_id() const {
  // The id follows from the route alone, so two rows with equal routes in one sidebar would share
  // an id.
  return "nav-" + route.debug_text();
}

SidebarRow kind_row(records::ItemKind kind, const records::Library& library,
                    const views::SidebarCounts& counts) {
  switch (kind) {
    case records::ItemKind::Image:
      return make_row(views::Route::Kind{records::ItemKind::Image}, "photo", library, counts);
    case records::ItemKind::Video:
      return make_row(views::Route::Kind{records::ItemKind::Video}, "gallery", library, counts);
    case records::ItemKind::Link:
      return make_row(views::Route::Links{}, "globe", library, counts);
    case records::ItemKind::Text:
    case records::ItemKind::File:
      return make_row(views::Route::Kind{records::ItemKind::File}, "folder", library, counts);
    case records::ItemKind::Other:
      break;
  }
  // Other items have their own row: folded into Documents they would be counted there but
  // never listed, and the row would repeat the Documents row's id.
  return make_row(views::Route::Kind{records::ItemKind::Other}, "folder", library, counts);
}

// Walks depth first and adds a parent before its children, so the flat list reads as the tree.
// With A holding B, and C beside A, the rows are A at 0, B at 1, C at 0; with A folded, they are A
// and C.
void collection_rows(std::optional<std::string_view> parent, size_t depth,
                     const records::Library& library, const views::SidebarCounts& counts,
                     const std::set<std::string>& collapsed, std::vector<SidebarRow>& rows) {
  for (const records::Collection* child : library.children(parent)) {
    const bool has_children = !library.children(child->id).empty();
    const bool is_collapsed = collapsed.count(child->id) > 0;
    SidebarRow row =
        make_row(views::Route::Collection{child->id}, child->pinnedAt ? "pin" : "folder", library,
                 counts);
    row.depth = depth;
    row.disclosure = !has_children ? Disclosure::None
                     : is_collapsed ? Disclosure::Collapsed
                                    : Disclosure::Expanded;
    rows.push_back(std::move(row));
    // A folded branch is skipped whole, but ids folded deeper down stay in the set, so unfolding
    // the parent shows them as they were.
    if (has_children && !is_collapsed) {
      collection_rows(child->id, depth + 1, library, counts, collapsed, rows);
    }
  }
}

SidebarContents sidebar_contents(const records::Library& library,
                                 const views::SidebarCounts& counts,
                                 const std::set<std::string>& collapsed) {
  SidebarContents contents;
  for (const FixedPlace& place : kFixedPlaces) {
    SidebarRow row = make_row(place.route, place.icon, library, counts);
    row.shortcut = place.shortcut();
    contents.fixed.push_back(std::move(row));
  }
  collection_rows(std::nullopt, 0, library, counts, collapsed, contents.collections);
  contents.has_top_level = !library.children(std::nullopt).empty();
  for (const records::ItemKind kind : counts.kinds_present()) {
    contents.kinds.push_back(kind_row(kind, library, counts));
  }
  return contents;
}

// Decides which rows get a drop handler for tiles. A route added here also needs a branch in
// `Shell::drop_items_on`, which returns without doing anything for routes it does not know.
bool takes_items(const views::Route& route) {
  return route.is<views::Route::Inbox>() || route.is<views::Route::Favourites>() ||
         route.is<views::Route::Trash>() || route.is<views::Route::Collection>();
}

bool takes_files(const views::Route& route) {
  return route.is<views::Route::All>() || route.is<views::Route::Inbox>() ||
         route.is<views::Route::Collection>();
}

}  // namespace shell
