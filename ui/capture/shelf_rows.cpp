/*
 * Turns a library snapshot and a list of downloads into the rows and cells to draw, and converts
 * between row counts and pixels. Rows and home_items both learn an item's home from
 * capture::for_each_homed_item, so a collection's count agrees with the cells on its page. Nothing
 * is kept between calls, so a row index has meaning only against a listing of the same snapshot.
 * The row height and gap in content_height and hover_row must stay in step, or drags would hit the
 * wrong row.
 */
#include "ui/capture/shelf_rows.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <unordered_map>
#include <unordered_set>

#include "library/search.h"
#include "library/util/unicode.h"
#include "ui/capture/homed_items.h"

namespace shelf {

namespace {

// Picture extensions the shelf draws as pictures and drags with their own picture.
constexpr std::string_view kPictureExtensions[] = {"png", "jpg", "gif", "jpeg", "webp"};

// Applied to both the scored items and the meaning hits of a search. Collection pages do not use
// it.
bool live_and_shown(const records::Item& item) {
  return item.live() && !item.hiddenAt;
}

std::vector<std::string> tag_names(const records::Library& library, std::string_view id) {
  std::vector<std::string> names;
  for (const records::Tag& tag : library.tags_for(id)) names.push_back(tag.name);
  return names;
}

}  // namespace

std::vector<ShelfRow> rows(const records::Library& library) {
  // These two rows are present even for an empty library and keep a count of 0; only collection
  // rows are counted below.
  std::vector<ShelfRow> out{{ShelfRow::Kind::Downloads}, {ShelfRow::Kind::Inbox}};
  const records::Collection* inbox = library.inbox();
  std::vector<const records::Collection*> listed;
  for (const records::Collection& c : library.collections()) {
    if (c.live() && (!inbox || c.id != inbox->id)) listed.push_back(&c);
  }
  std::stable_sort(listed.begin(), listed.end(), [](const auto* a, const auto* b) {
    // Only whether a collection is pinned matters, not when: a pinned one with sort index 9 comes
    // before an unpinned one with index 1.
    if (a->pinnedAt.has_value() != b->pinnedAt.has_value()) return a->pinnedAt.has_value();
    return a->sortIndex < b->sortIndex;
  });
  if (listed.empty()) return out;
  std::unordered_map<std::string, uint64_t> counts;
  capture::for_each_homed_item(
      library, [&](const records::ItemPtr&, const std::string& home) { ++counts[home]; });
  for (const records::Collection* c : listed) {
    // A collection with no homed items has no entry in the map, hence the fallback to 0.
    const auto found = counts.find(c->id);
    out.push_back({ShelfRow::Kind::Collection, c->id, c->name,
                   found == counts.end() ? 0 : found->second});
  }
  return out;
}

ShelfPage page_of(const ShelfRow& row) {
  switch (row.kind) {
    case ShelfRow::Kind::Downloads:
      return {ShelfPage::Kind::Downloads, {}};
    case ShelfRow::Kind::Inbox:
      return {ShelfPage::Kind::Inbox, {}};
    case ShelfRow::Kind::Collection:
      break;
  }
  return ShelfPage::collection(row.id);
}

std::vector<records::ItemPtr> home_items(const records::Library& library,
                                         std::string_view collection_id) {
  // Nothing is sorted here, so the order is the one in which for_each_homed_item visits the items.
  std::vector<records::ItemPtr> out;
  capture::for_each_homed_item(library, [&](const records::ItemPtr& item, const std::string& home) {
    if (home == collection_id) out.push_back(item);
  });
  return out;
}

std::vector<ShelfCell> page_cells(const records::Library& library, const ShelfPage& page,
                                  const std::vector<downloads::Download>& downloads) {
  std::vector<ShelfCell> out;
  std::vector<records::ItemPtr> items;
  switch (page.kind) {
    case ShelfPage::Kind::Rows:
      return out;
    case ShelfPage::Kind::Downloads:
      out.assign(downloads.begin(), downloads.end());
      return out;
    case ShelfPage::Kind::Inbox:
      // Without an Inbox the items stay empty and the page has no cells.
      if (const records::Collection* inbox = library.inbox())
        items = home_items(library, inbox->id);
      break;
    case ShelfPage::Kind::Collection:
      items = home_items(library, page.collection_id);
      break;
  }
  out.assign(items.begin(), items.end());
  return out;
}

std::vector<ShelfCell> search_cells(const records::Library& library, std::string_view query,
                                    const std::vector<intel::Hit>& meaning_hits,
                                    const std::vector<downloads::Download>& downloads) {
  const search::Query parsed(query);
  std::vector<std::pair<float, records::ItemPtr>> scored;
  for (const records::ItemPtr& item : library.items()) {
    if (!live_and_shown(*item)) continue;
    if (auto s = search::score(*item, tag_names(library, item->id), parsed)) {
      scored.emplace_back(*s, item);
    }
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    // strong_order ranks every float, NaN included, so the sort always gets a consistent ordering,
    // which a plain > would not give with NaN.
    return std::strong_order(a.first, b.first) == std::strong_ordering::greater;
  });
  if (scored.size() > kSearchItems) scored.resize(kSearchItems);

  std::vector<ShelfCell> out;
  // The views point into the items' own ids, which stay put because the cells hold those items.
  std::unordered_set<std::string_view> listed;
  for (const auto& [score, item] : scored) {
    listed.insert(item->id);
    out.emplace_back(item);
  }
  for (const intel::Hit& hit : meaning_hits) {
    // The limit covers library items only: 38 scored ones leave room for two hits, while the
    // downloads added last are not counted.
    if (listed.size() >= kSearchItems) break;
    records::ItemPtr item = library.entry(hit.first);
    // A hit may name an item that is missing, hidden or already listed by score.
    if (!item || !live_and_shown(*item) || listed.contains(item->id)) continue;
    listed.insert(item->id);
    out.emplace_back(std::move(item));
  }
  for (const downloads::Download& d : downloads) {
    if (search::name_matches(d.name, parsed)) out.emplace_back(d);
  }
  return out;
}

float content_height(bool rows_page, size_t rows, size_t cells, bool status_line,
                     float max_height) {
  float h = 0;
  if (rows_page) {
    // Fewer than two rows are sized as two, and n rows have n - 1 gaps between them.
    const auto n = static_cast<float>(std::max<size_t>(rows, 2));
    h = kRowHeight * n + kRowGap * (n - 1) + kChromeHeight + kRowsBottom;
  } else {
    // Rounds up to whole lines of two: 5 cells give 6 / 2 = 3 lines, and 0 cells count as 1 and
    // give one line.
    const auto lines = static_cast<float>((std::max<size_t>(cells, 1) + 1) / 2);
    h = lines * (kCellSide + kCellGap) + kChromeHeight + kGridBottom;
  }
  if (status_line) h += kStatusHeight;
  // The minimum is applied last, so it wins over a smaller max_height.
  return std::max(std::min(h, max_height), kMinContentHeight);
}

std::optional<size_t> hover_row(float y, float offset, size_t row_count) {
  const float d = y - offset;
  const float top = kMatPadding + kHeaderHeight;
  // Written as a negation so that NaN also returns here and never reaches the cast to size_t.
  if (!(d >= top)) return std::nullopt;
  // Each step spans a row and the gap under it, so a drag over a gap belongs to the row above: 1.5
  // steps below the first row's top gives index 1.
  const float index = std::floor((d - top) / (kRowHeight + kRowGap));
  if (!(index < static_cast<float>(row_count))) return std::nullopt;
  return static_cast<size_t>(index);
}

bool is_picture_path(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  const std::string text = name.string();
  if (text.empty() || text == "." || text == "..") return false;
  const size_t dot = text.rfind('.');
  // A leading dot marks a name without an extension, so ".png" is no picture, while "a.b.PNG" is
  // judged by its last part.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string ext =
      util::unicode::to_lower(util::unicode::sanitize_utf8(text.substr(dot + 1)));
  return std::ranges::find(kPictureExtensions, ext) != std::end(kPictureExtensions);
}

// Returns a reference into the item, so the item must outlive its use. An empty note counts as
// none.
const std::string& tile_text(const records::Item& item) {
  if (item.note && !item.note->empty()) return *item.note;
  return item.display_title;
}

}  // namespace shelf
