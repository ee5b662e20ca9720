// What the workspace of a library window shows: everything, the Inbox, the favourites, the
// Trash, the hidden items, the links, one kind of item, one collection or the items like one
// item; with its title, its membership test, its canvas board key and its debugging text.
// Routes are plain values; every function reads the given snapshot and keeps nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/records.h"

namespace views {

class Route {
 public:
  struct All {
    bool operator==(const All&) const = default;
  };
  struct Inbox {
    bool operator==(const Inbox&) const = default;
  };
  struct Favourites {
    bool operator==(const Favourites&) const = default;
  };
  struct Trash {
    bool operator==(const Trash&) const = default;
  };
  struct Hidden {
    bool operator==(const Hidden&) const = default;
  };
  struct Links {
    bool operator==(const Links&) const = default;
  };
  struct Kind {
    records::ItemKind kind = records::ItemKind::Image;
    bool operator==(const Kind&) const = default;
  };
  struct Collection {
    std::string id;
    bool operator==(const Collection&) const = default;
  };
  // The items like the seed item.
  struct Similar {
    std::string id;
    bool operator==(const Similar&) const = default;
  };
  using Value =
      std::variant<All, Inbox, Favourites, Trash, Hidden, Links, Kind, Collection, Similar>;

  Route() = default;
  template <class V>
  requires std::is_constructible_v<Value, V> Route(V value) : value(std::move(value)) {}

  // The variant's place: All 0 … Similar 8.
  size_t tag() const { return value.index(); }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value);
  }
  // The collection of a collection route.
  std::optional<std::string> collection_id() const;
  // A collection route whose collection the library no longer holds live (deleted, or its row
  // removed by another program). Every other route always has something to show.
  bool gone(const records::Library& library) const;

  // The title of the header, the sidebar and the drop target.
  std::string title(const records::Library& library) const;
  // Whether the route shows the item; `inbox` is the library's inbox id (`inbox_id`).
  bool matches(const records::Item& item, const records::Library& library,
               std::optional<std::string_view> inbox) const;
  // Where the canvas keeps this route's positions.
  std::string board_key(const records::Library& library) const;
  // "All", "Kind(Document)", "Collection(\"ab12\")": element ids are built from it.
  std::string debug_text() const;

  bool operator==(const Route&) const = default;

  Value value;
};

// Which of the library's own places list an item, apart from its collection: the routes show by
// these, and the sidebar counts by them. An item in the Trash is listed there alone.
inline bool in_trash(const records::Item& item) {
  return !item.live();
}
// Live and not hidden.
bool in_all(const records::Item& item);
// Live and a favourite.
bool in_favourites(const records::Item& item);
// Whether the route of the kind `route` lists a live item of the kind `kind`: the documents' route
// takes the notes too.
bool kind_lists(records::ItemKind route, records::ItemKind kind);

// The id of the library's live Inbox, when it has one.
std::optional<std::string_view> inbox_id(const records::Library& library);
// The title of a kind's route: "Image", "Video", "Links", "Documents" (notes and documents),
// "Other".
std::string kind_title(records::ItemKind kind);
// The debugging name of a kind: "Image", "Video", "Link", "Text", "Document", "Other".
std::string_view kind_name(records::ItemKind kind);

}  // namespace views
