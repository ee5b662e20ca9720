// What the shelf lists, worked out afresh from a library snapshot: the rows of its root page,
// the cells of a page or of a search, the content height that sizes its panel, the row under a
// drag, and which file names are pictures. Pure functions over values the caller owns; lengths
// in logical px.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/downloads.h"
#include "library/records.h"
#include "ui/capture/shelf_sizes.h"
#include "ui/intel/meaning_hits.h"

namespace shelf {

// Downloads listed, and library items a search lists at most.
inline constexpr size_t kDownloadsListed = 24;
inline constexpr size_t kSearchItems = 40;

// What the shelf shows: its root list, the Downloads folder, the Inbox or one collection.
struct ShelfPage {
  enum class Kind { Rows, Downloads, Inbox, Collection };
  Kind kind = Kind::Rows;
  std::string collection_id;  // Collection only

  static ShelfPage collection(std::string id) { return {Kind::Collection, std::move(id)}; }
  friend bool operator==(const ShelfPage&, const ShelfPage&) = default;
};

// One row of the root page.
struct ShelfRow {
  enum class Kind { Downloads, Inbox, Collection };
  Kind kind = Kind::Inbox;
  std::string id{};    // Collection only
  std::string name{};  // Collection only
  uint64_t count = 0;
  friend bool operator==(const ShelfRow&, const ShelfRow&) = default;
};

// One cell of the grid: a download or a library item.
using ShelfCell = std::variant<downloads::Download, records::ItemPtr>;

// Downloads, Inbox, then the live collections other than the Inbox, pinned ones first, then by
// sort index (ties keep the snapshot's order); each with its count of live items homed there.
std::vector<ShelfRow> rows(const records::Library& library);

// The page a row opens.
ShelfPage page_of(const ShelfRow& row);

// The live items homed in a collection, newest added first (hidden ones included).
std::vector<records::ItemPtr> home_items(const records::Library& library,
                                         std::string_view collection_id);

// The cells of a page without a search: none on the root page.
std::vector<ShelfCell> page_cells(const records::Library& library, const ShelfPage& page,
                                  const std::vector<downloads::Download>& downloads);

// A search's cells: the kSearchItems best-scoring live, shown items (equal scores keep the
// snapshot's order), topped up to as many from the meaning hits, then every download whose
// name matches.
std::vector<ShelfCell> search_cells(const records::Library& library, std::string_view query,
                                    const std::vector<intel::Hit>& meaning_hits,
                                    const std::vector<downloads::Download>& downloads);

// The mat's content height: rows on the root page without a search, else grid lines of two
// cells (an empty grid counts one); plus the status line; never above `max_height`, never
// below kMinContentHeight.
float content_height(bool rows_page, size_t rows, size_t cells, bool status_line,
                     float max_height);

// The row of the root page under a drag at `y` (window coordinates) with the mat `offset`
// below the window's top; none above the first row and below the last.
std::optional<size_t> hover_row(float y, float offset, size_t row_count);

// True when the file name's extension is png, jpg, jpeg, gif or webp (any case).
bool is_picture_path(const std::filesystem::path& path);

// The item's shown text in a text tile: its note when it has one, else its title.
const std::string& tile_text(const records::Item& item);

}  // namespace shelf
