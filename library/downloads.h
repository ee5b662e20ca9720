// Recent downloads: the newest finished entries of a folder, and free names in it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/ingest.h"
#include "library/util/error.h"

namespace downloads {

namespace fs = std::filesystem;

// One entry of a folder listing.
struct Download {
  std::string name;                                // the file name as text (invalid UTF-8 replaced)
  fs::path path;                                   // the folder joined with the raw name
  std::chrono::system_clock::time_point modified;  // 1970 when not representable
  bool is_dir = false;  // the entry itself is a folder (a link to one is not)
};

// The user's download folder: XDG_DOWNLOAD_DIR of `user-dirs.dirs` in the
// configuration folder, else ~/Downloads; nothing when no home folder is known.
std::optional<fs::path> folder();

// True for names of downloads still in progress (".part", ".crdownload", ...).
bool in_progress(std::string_view name);

// The newest `limit` entries, newest first; hidden names and downloads in
// progress left out. An unreadable folder gives an empty list.
std::vector<Download> recent(const fs::path& folder, size_t limit);

// The name, or "stem 2.ext", "stem 3.ext", ... under which nothing exists in the
// folder yet. Only a hint: use `claim_free_name` to create the file.
fs::path free_name(const fs::path& folder, std::string_view name);

// `free_name`'s rules, with the file created exclusively so that two writers
// never take the same name.
util::Result<ingest::ClaimedFile> claim_free_name(const fs::path& folder, std::string_view name);

}  // namespace downloads
