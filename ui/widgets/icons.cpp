/*
 * Serves the built-in icons as assets: a name becomes a path through icon_path, the path goes into
 * an svg element, and Assets::load turns such a path into its document. The lookup rests on an
 * index computed at compile time from the table, so nothing has to be initialised at run time and
 * adding a row regroups it. Assets::list walks the table itself and keeps its order.
 */
#include "ui/widgets/icons.h"

#include <algorithm>
#include <array>

#include "ui/icon_documents.h"

namespace icons {

namespace {

struct Entry {
  std::string_view path;
  std::string_view document;
};

// The icons in their fixed order (the artwork is restyled from Tabler Icons by scripts/make-icons).
constexpr std::array<Entry, kIconCount> kTable{{
    {"icons/star.svg", documents::star},
    {"icons/star-bold.svg", documents::star_bold},
    {"icons/trash-bin-minimalistic.svg", documents::trash_bin_minimalistic},
    {"icons/folder.svg", documents::folder},
    {"icons/gallery.svg", documents::gallery},
    {"icons/globe.svg", documents::globe},
    {"icons/plus.svg", documents::plus},
    {"icons/magnifer.svg", documents::magnifer},
    {"icons/more-horizontal.svg", documents::more_horizontal},
    {"icons/settings.svg", documents::settings},
    {"icons/alt-arrow-left.svg", documents::alt_arrow_left},
    {"icons/alt-arrow-right.svg", documents::alt_arrow_right},
    {"icons/alt-arrow-down.svg", documents::alt_arrow_down},
    {"icons/alt-arrow-up.svg", documents::alt_arrow_up},
    {"icons/info-circle.svg", documents::info_circle},
    {"icons/close.svg", documents::close},
    {"icons/arrow-down.svg", documents::arrow_down},
    {"icons/copy.svg", documents::copy},
    {"icons/document.svg", documents::document},
    {"icons/keyboard.svg", documents::keyboard},
    {"icons/sun.svg", documents::sun},
    {"icons/moon.svg", documents::moon},
    {"icons/list.svg", documents::list},
    {"icons/tag.svg", documents::tag},
    {"icons/pin.svg", documents::pin},
    {"icons/check.svg", documents::check},
    {"icons/magic-stick-3.svg", documents::magic_stick_3},
    {"icons/arrow-up-right.svg", documents::arrow_up_right},
    {"icons/expand-arrows.svg", documents::expand_arrows},
    {"icons/collapse-arrows.svg", documents::collapse_arrows},
    {"icons/split-columns.svg", documents::split_columns},
    {"icons/clock-circle.svg", documents::clock_circle},
    {"icons/calendar.svg", documents::calendar},
    {"icons/key-minimalistic.svg", documents::key_minimalistic},
    {"icons/home.svg", documents::home},
    {"icons/pen.svg", documents::pen},
    {"icons/heart.svg", documents::heart},
    {"icons/heart-bold.svg", documents::heart_bold},
    {"icons/inbox.svg", documents::inbox},
    {"icons/quote.svg", documents::quote},
    {"icons/hand.svg", documents::hand},
    {"icons/cursor.svg", documents::cursor},
    {"icons/sparkles.svg", documents::sparkles},
    {"icons/share.svg", documents::share},
    {"icons/sidebar.svg", documents::sidebar},
    {"icons/layers.svg", documents::layers},
    {"icons/photo.svg", documents::photo},
    {"icons/zoom-in.svg", documents::zoom_in},
    {"icons/zoom-out.svg", documents::zoom_out},
    {"icons/minus.svg", documents::minus},
    {"icons/fit.svg", documents::fit},
    {"icons/clip.svg", documents::clip},
    {"icons/link.svg", documents::link},
    {"icons/download.svg", documents::download},
    {"icons/board.svg", documents::board},
    {"icons/lifebuoy.svg", documents::lifebuoy},
    {"icons/book.svg", documents::book},
    {"icons/cpu.svg", documents::cpu},
    {"icons/code.svg", documents::code},
    {"icons/nodes.svg", documents::nodes},
    {"icons/play.svg", documents::play},
    {"icons/pause.svg", documents::pause},
    {"icons/volume.svg", documents::volume},
    {"icons/volume-off.svg", documents::volume_off},
}};

// The longest asset path, and the table's entries grouped by the length of their path: a lookup
// finds the group of its length at once and compares only the few paths in it.
constexpr size_t longest_path() {
  size_t longest = 0;
  for (const Entry& entry : kTable) longest = std::max(longest, entry.path.size());
  return longest;
}

// Now 32, from "icons/trash-bin-minimalistic.svg"; it sizes the index and bounds the lengths that
// load may look up.
constexpr size_t kLongestPath = longest_path();

// `first` has one slot for each length from 0 to the longest, plus a closing bound, so that
// first[n + 1] exists for the longest length too.
struct ByLength {
  // Entries of length n are order[first[n]] up to order[first[n + 1]].
  std::array<unsigned char, kLongestPath + 2> first{};
  // Positions in kTable, in table order within a group. Positions and bounds are stored in one
  // byte, so the table must stay at 255 entries or fewer: a count of 256 would wrap the last bound
  // to 0.
  std::array<unsigned char, kIconCount> order{};
};

// Makes one pass over the table per length and notes where each group starts. The shortest paths
// have 13 characters, as "icons/sun.svg" does, and there are six of them, so first[13] is 0 and
// first[14] is 6. A length that no path has gets two equal bounds, an empty group.
constexpr ByLength by_length() {
  ByLength index;
  size_t next = 0;
  for (size_t length = 0; length <= kLongestPath; ++length) {
    index.first[length] = static_cast<unsigned char>(next);
    for (size_t i = 0; i < kIconCount; ++i) {
      if (kTable[i].path.size() == length) index.order[next++] = static_cast<unsigned char>(i);
    }
  }
  // Closes the last group; left at 0, it would make the longest path impossible to find.
  index.first[kLongestPath + 1] = static_cast<unsigned char>(next);
  return index;
}

constexpr ByLength kByLength = by_length();

}  // namespace

std::optional<std::string_view> Assets::load(std::string_view path) const {
  const size_t length = path.size();
  // Must come before the loop, which reads first[length + 1] and would run past the array for a
  // longer path. An empty path passes but meets an empty group.
  if (length > kLongestPath) return std::nullopt;
  for (size_t k = kByLength.first[length]; k < kByLength.first[length + 1]; ++k) {
    // The index narrows by length alone, so the full comparison is still needed to tell
    // "icons/sun.svg" from "icons/tag.svg".
    const Entry& entry = kTable[kByLength.order[k]];
    if (entry.path == path) return entry.document;
  }
  return std::nullopt;
}

// An empty prefix matches every entry; "icons/star" gives both the plain and the bold star.
std::vector<std::string> Assets::list(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const Entry& entry : kTable) {
    if (entry.path.starts_with(prefix)) out.emplace_back(entry.path);
  }
  return out;
}

// Does not check the name: an unknown one still yields a path, for which load returns nullopt.
std::string icon_path(std::string_view name) {
  std::string path = "icons/";
  path += name;
  path += ".svg";
  return path;
}

// Opting out of flex sizing keeps the icon at `size` in a tight row.
kit::Element icon(std::string_view name, float size) {
  return kit::svg(icon_path(name)).size(size).flex_none();
}

}  // namespace icons
