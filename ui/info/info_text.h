// The texts and numbers of the info panel, apart from any drawing: the wrapped-line estimate of a
// text block, palette colours read from their stored texts, a colour's label, the tag editor's
// suggestions, the names of a collection path, and the date wording of the details.
// Widths are logical pixels; sizes are bytes; times are seconds since 1970.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/records.h"
#include "library/thumbs.h"

namespace info {

// The estimated glyph widths of the wrapped-line estimate: Latin and the like, and the wide
// characters from U+2E80 on (one wide character widens the whole text).
inline constexpr float kGlyphWidth = 7.2f;
inline constexpr float kWideGlyphWidth = 12;
inline constexpr char32_t kFirstWideCharacter = 0x2E80;
// The suggestions the tag editor offers at most.
inline constexpr size_t kSuggestionLimit = 8;

// How many lines `text` wraps to at `width`: every line between line feeds (a carriage return
// before one belongs to the break; a final line feed opens no further line) counts
// max(ceil(characters / per line), 1), per line = max(floor(width / glyph width), 1). An empty
// text has no lines.
size_t wrapped_lines(std::string_view text, float width);

// The colours of stored palette texts, in order: a text counts when, without its leading '#'
// characters, it is exactly six hexadecimal digits; other texts are left out.
std::vector<thumbs::Rgb> parse_hex_colour(const records::TextList& texts);
// "#" and the colour's three bytes as two upper-case hexadecimal digits each ("#00FF7F").
std::string colour_label(thumbs::Rgb colour);

// The names of up to `limit` library tags, in library order, that the item does not carry and
// whose lower-cased name holds `query` trimmed and lower-cased (every such tag for an empty one).
std::vector<std::string> tag_suggestions(const std::vector<records::Tag>& library_tags,
                                         const std::vector<records::Tag>& item_tags,
                                         std::string_view query, size_t limit = kSuggestionLimit);

// The names of the collections, in the order given (ancestors top level first).
std::vector<std::string> breadcrumb(const std::vector<const records::Collection*>& ancestors);

// The added time in local time: "Nov 14, 2023 at 22:13", with English month names whatever the
// locale.
std::string added_text(const records::DateTime& added);

// The panel's title: "Info", or "Info · {} selected" for two or more selected items.
std::string panel_title(size_t selected);

// A row of the collection or source section: its icon and its text.
struct RowText {
  std::string icon;
  std::string text;
  bool operator==(const RowText&) const = default;
};
// Where the item is filed: "inbox" or "folder", and the names of its home collection's path
// joined with " › ", or "Not filed".
RowText place_of(const records::Item& item, const records::Library& library);
// Where it came from: "globe" and the address's domain, else "home" and "On This Computer".
RowText source_of(const records::Item& item);
// The detail rows that have a value, in order: Dimensions, Size, Added, File.
std::vector<std::pair<std::string, std::string>> details_of(const records::Item& item);

}  // namespace info
