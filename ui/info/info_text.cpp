/*
 * Turns records and plain numbers into the words and estimates the panel shows. The functions keep
 * no state between calls and return values of their own, so a caller may drop the records
 * afterwards. Two build on others here: place_of gets its path from breadcrumb, and details_of its
 * date from added_text, which also depends on the machine's time zone.
 */
#include "ui/info/info_text.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "library/util/unicode.h"
#include "ui/core/count_text.h"
#include "ui/core/month_names.h"
#include "ui/core/size_text.h"

namespace info {

namespace {

constexpr int kFirstYear = 1900;
constexpr const char* kPathJoin = " \u203a ";

}  // namespace

size_t wrapped_lines(std::string_view text, float width) {
  if (text.empty()) return 0;
  const std::u32string chars = util::unicode::decode(text);
  const bool wide = std::any_of(chars.begin(), chars.end(),
                                [](char32_t c) { return c >= kFirstWideCharacter; });
  const float glyph = wide ? kWideGlyphWidth : kGlyphWidth;
  // A width of 300 gives floor(300 / 7.2) = 41 characters per line, or 25 once the text holds a
  // wide one. The minimum of one keeps a box narrower than a glyph from causing a division by zero
  // below.
  const size_t per_line = std::max<size_t>(static_cast<size_t>(std::floor(width / glyph)), 1);
  size_t lines = 0;
  size_t start = 0;
  while (start < chars.size()) {
    size_t end = chars.find(U'\n', start);
    const bool last = end == std::u32string::npos;
    if (last) end = chars.size();
    size_t count = end - start;
    // Only a carriage return right before a line feed is dropped; one that ends the text counts as
    // a character.
    if (!last && count > 0 && chars[end - 1] == U'\r') --count;
    // Rounds up: 83 characters at 41 per line give (83 + 40) / 41 = 3. A blank line still takes
    // one.
    lines += std::max<size_t>((count + per_line - 1) / per_line, 1);
    if (last) break;
    start = end + 1;
  }
  return lines;
}

std::vector<thumbs::Rgb> parse_hex_colour(const records::TextList& texts) {
  std::vector<thumbs::Rgb> colours;
  for (std::string_view text : texts) {
    // Unreadable texts leave no gap, so an index into the result need not match one into `texts`.
    if (auto rgb = thumbs::parse_hex(text)) colours.push_back(*rgb);
  }
  return colours;
}

std::string colour_label(thumbs::Rgb colour) {
  return fmt::format("#{:02X}{:02X}{:02X}", colour.r, colour.g, colour.b);
}

std::vector<std::string> tag_suggestions(const std::vector<records::Tag>& library_tags,
                                         const std::vector<records::Tag>& item_tags,
                                         std::string_view query, size_t limit) {
  const std::string needle = util::unicode::to_lower(util::unicode::trim(query));
  // Holds views of the ids in `item_tags`, which outlives the set.
  std::unordered_set<std::string_view> carried;
  for (const records::Tag& tag : item_tags) carried.insert(tag.id);
  std::vector<std::string> names;
  for (const records::Tag& tag : library_tags) {
    // Tested before a tag is taken, so a limit of 0 gives no names.
    if (names.size() >= limit) break;
    if (carried.count(tag.id)) continue;
    // The match may sit anywhere in the name: "AR" finds "Charts". A query of blanks trims to
    // empty and filters nothing.
    if (!needle.empty() &&
        util::unicode::to_lower(tag.name).find(needle) == std::string::npos) {
      continue;
    }
    names.push_back(tag.name);
  }
  return names;
}

std::vector<std::string> breadcrumb(const std::vector<const records::Collection*>& ancestors) {
  std::vector<std::string> names;
  names.reserve(ancestors.size());
  // The pointers are followed unchecked, so none may be null.
  for (const records::Collection* collection : ancestors) names.push_back(collection->name);
  return names;
}

std::string added_text(const records::DateTime& added) {
  const std::time_t time = static_cast<std::time_t>(added.secs);
  std::tm local{};
  // A time the calendar conversion can't represent gives an empty text.
  if (!localtime_r(&time, &local)) return {};
  // tm_year counts from 1900, so 123 prints as 2023.
  return fmt::format("{} {}, {} at {:02}:{:02}", core::month_abbreviation(local.tm_mon),
                     local.tm_mday, local.tm_year + kFirstYear, local.tm_hour, local.tm_min);
}

std::string panel_title(size_t selected) {
  if (selected >= 2) return "Info \u00b7 " + core::count_text(selected) + " selected";
  return "Info";
}

RowText place_of(const records::Item& item, const records::Library& library) {
  const records::Collection* home = library.home_of(item.id);
  if (!home) return {"folder", "Not filed"};
  std::vector<std::string> names = breadcrumb(library.ancestors(home->id));
  // The home's own name closes the path after its ancestors, as in "Animals › Cats".
  names.push_back(home->name);
  return {home->isInbox ? "inbox" : "folder", fmt::format("{}", fmt::join(names, kPathJoin))};
}

RowText source_of(const records::Item& item) {
  if (item.sourceURL) {
    // An address that yields no domain falls through to the local wording.
    if (auto domain = domain_of(*item.sourceURL)) return {"globe", std::move(*domain)};
  }
  return {"home", "On This Computer"};
}

std::vector<std::pair<std::string, std::string>> details_of(const records::Item& item) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (item.width && item.height) {
    rows.emplace_back("Dimensions", fmt::format("{} \u00d7 {}", static_cast<int64_t>(*item.width),
                                                static_cast<int64_t>(*item.height)));
  }
  if (item.fileSize) rows.emplace_back("Size", core::size_text(*item.fileSize));
  // Added unconditionally, even when added_text comes back empty.
  rows.emplace_back("Added", added_text(item.added));
  if (auto name = item.file_name()) rows.emplace_back("File", std::move(*name));
  return rows;
}

}  // namespace info
