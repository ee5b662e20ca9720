// What the launcher lists for a query: the ranked saved things, bookmarks, collections and
// recent downloads, and the flat list of rows the launcher's selection and keys walk through.
// Pure functions over a library snapshot; the memo keeps one answer per snapshot and query so
// that the view, which asks on every frame and key, pays for each keystroke once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "library/downloads.h"
#include "library/records.h"
#include "library/search.h"
#include "ui/intel/meaning_hits.h"

namespace launcher {

// At most this many entries per list.
inline constexpr size_t kMaxItems = 6;
inline constexpr size_t kMaxLinks = 5;
inline constexpr size_t kMaxCollections = 4;
inline constexpr size_t kMaxDownloadsQuery = 4;
inline constexpr size_t kMaxDownloadsRecent = 3;

// A collection as the launcher lists it; `count` is the number of items not in the Trash whose
// home it is (hidden ones counted, sub-collections not).
struct LauncherCollection {
  std::string id;
  std::string name;
  uint64_t count = 0;
  friend bool operator==(const LauncherCollection&, const LauncherCollection&) = default;
};

struct LauncherResults {
  std::vector<records::ItemPtr> items;  // never links
  std::vector<records::ItemPtr> links;  // links only
  std::vector<LauncherCollection> collections;
  std::vector<downloads::Download> downloads;

  bool empty() const {
    return items.empty() && links.empty() && collections.empty() && downloads.empty();
  }
};

// One selectable row: the four lists flattened in order (items, links, collections,
// downloads). A row's place in that list is its row index.
struct LauncherRow {
  struct Item {
    records::ItemPtr item;
  };
  struct Link {
    records::ItemPtr item;
  };
  std::variant<Item, Link, LauncherCollection, downloads::Download> value;
};

// When the item was last opened or, if later or never opened, added (whole seconds); seconds
// since 1970.
double recency(const records::Item& item);

// The item's score for the query (tag names of its accepted tags included), with the item;
// nothing when the item does not match.
std::optional<std::pair<float, records::ItemPtr>> score_item(const records::ItemPtr& item,
                                                             const records::Library& library,
                                                             std::string_view query);

// The launcher's answer. `downloads` newest first; `query` as typed (trimmed here); `hits` the
// meaning hits, best first.
LauncherResults results(const records::Library& library,
                        std::span<const downloads::Download> downloads, std::string_view query,
                        std::span<const intel::Hit> hits);

std::vector<LauncherRow> rows(const LauncherResults& results);

// `results` for one view, remembered: the same snapshot, query, hits and downloads give the
// last answer again; a new snapshot is described again only where it changed.
class ResultsMemo {
 public:
  const LauncherResults& results(const records::LibraryPtr& library,
                                 std::span<const downloads::Download> downloads,
                                 std::string_view query, std::span<const intel::Hit> hits);

 private:
  void follow(const records::LibraryPtr& library);

  records::LibraryPtr library_;  // the snapshot `index_` and the memos below describe
  search::Index index_;
  // The lists without a query, which depend on the snapshot only.
  std::optional<LauncherResults> recent_;
  std::vector<std::pair<std::string, uint64_t>> counts_;  // collection id → count, lazily

  bool have_last_ = false;
  std::string query_;
  std::vector<intel::Hit> hits_;
  const downloads::Download* downloads_data_ = nullptr;
  size_t downloads_size_ = 0;
  LauncherResults last_;
};

}  // namespace launcher
