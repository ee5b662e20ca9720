/*
 * Words the library's folder, contents and import state for display. The counts are gathered first
 * and put into text separately, while the import sentence builds on the path and time formatters
 * here. Input that cannot be shown as a date gives an empty text rather than an error.
 */
#include "ui/overlays/settings/library_page_text.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "library/util/folders.h"
#include "ui/core/count_text.h"
#include "ui/core/month_names.h"
#include "ui/views/sidebar_counts.h"

namespace overlays {

LibraryCounts library_counts(const records::LibraryPtr& library) {
  LibraryCounts counts;
  const views::SidebarCounts& sidebar = views::sidebar_counts(library);
  // The `size_t{0}` start value sets the type of the sum, which a plain 0 would make an int.
  counts.items = std::accumulate(sidebar.kinds.begin(), sidebar.kinds.end(), size_t{0});
  for (const records::Collection& collection : library->collections()) {
    if (!collection.isInbox && !collection.deletedAt) ++counts.collections;
  }
  counts.tags = library->tags().size();
  return counts;
}

std::string counts_text(const LibraryCounts& counts) {
  return core::count_items(counts.items) + " · " +
         core::count_of(counts.collections, "collection", "collections") + " · " +
         core::count_of(counts.tags, "tag", "tags");
}

// Compares the normalized paths part by part, not as strings, so with the home /home/me the folder
// /home/me2 keeps its full path. Symbolic links are not resolved.
std::string shown_path(const fs::path& path) {
  const std::optional<fs::path> home = util::folders::home();
  if (!home || home->empty()) return path.string();
  const fs::path base = home->lexically_normal();
  const fs::path full = path.lexically_normal();
  auto b = base.begin();
  auto f = full.begin();
  // A trailing slash leaves an empty last part in a path; stopping there lets a home written
  // "/home/me/" match too.
  for (; b != base.end() && !b->empty(); ++b, ++f) {
    if (f == full.end() || *f != *b) return path.string();
  }
  fs::path rest;
  for (; f != full.end(); ++f) {
    // Empty parts are skipped for the same reason: "/home/me/Pictures/" becomes "~/Pictures",
    // without a slash at the end.
    if (!f->empty()) rest /= *f;
  }
  return rest.empty() ? std::string("~") : "~/" + rest.string();
}

std::string format_import_time(double seconds) {
  // NaN has to be caught here, because it would pass both range comparisons below.
  if (!std::isfinite(seconds)) return {};
  const double whole = std::trunc(seconds);
  if (whole < static_cast<double>(std::numeric_limits<std::time_t>::min()) ||
      whole > static_cast<double>(std::numeric_limits<std::time_t>::max())) {
    return {};
  }
  const auto time = static_cast<std::time_t>(whole);
  std::tm local{};
  if (!localtime_r(&time, &local)) return {};
  return fmt::format("{} {} at {:02}:{:02}", core::month_abbreviation(local.tm_mon), local.tm_mday,
                     local.tm_hour, local.tm_min);
}

std::string import_text(const std::optional<fs::path>& orlith_root,
                        const std::optional<double>& imported_at) {
  // Without a folder to import from, an earlier import's time is not mentioned.
  if (!orlith_root) return "Choose a Orlith library folder to import.";
  if (!imported_at) return "Found at " + shown_path(*orlith_root);
  return "Imported " + format_import_time(*imported_at) + ". Run again to bring over anything new.";
}

}  // namespace overlays
