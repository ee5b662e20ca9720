// The texts of the settings sheet's Library page: the library folder as shown (under the home
// folder with "~"), the counts of what the library holds and the state of the Orlith import.
// Pure functions of their inputs, except `shown_path` (the home folder) and
// `format_import_time` (the local time zone).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "library/records.h"

namespace overlays {

namespace fs = std::filesystem;

// What the "In the Library" row counts: items outside the Trash (hidden ones too), collections
// outside the Trash but the Inbox, and every tag.
struct LibraryCounts {
  size_t items = 0;
  size_t collections = 0;
  size_t tags = 0;
  bool operator==(const LibraryCounts&) const = default;
};

// The counts of `library`; the items come from the snapshot's kept sidebar counts, so a render
// walks no items.
LibraryCounts library_counts(const records::LibraryPtr& library);
// "{} items · {} collections · {} tags", each noun singular for a count of one ("1 tag").
std::string counts_text(const LibraryCounts& counts);

// `path` with the home folder (when it is a whole leading part of it) written "~".
std::string shown_path(const fs::path& path);

// `seconds` since 1970 in local time as "Nov 14 at 22:13" (abbreviated month, day without
// padding, 24-hour time); the seconds are truncated; empty for a time whose date cannot be
// represented.
std::string format_import_time(double seconds);

// The Orlith row's description: "Choose a Orlith library folder to import." without a default
// Orlith library, else "Found at {}" before any import, else "Imported {}. Run again to bring
// over anything new.".
std::string import_text(const std::optional<fs::path>& orlith_root,
                        const std::optional<double>& imported_at);

}  // namespace overlays
