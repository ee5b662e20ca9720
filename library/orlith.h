// Libraries of the Orlith application: finding them and copying their files into ours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/util/error.h"

namespace orlith {

namespace fs = std::filesystem;

// What `copy_files` did.
struct CopyReport {
  uint64_t copied = 0;    // item files copied
  uint64_t missing = 0;   // listed files that are absent, not regular files, or unsafe to read
  uint64_t favicons = 0;  // site icons copied
  // Stored paths whose file went in under another name because a different file
  // already had theirs: (their stored path, our stored path). The merge points the
  // merged items at the new names.
  std::vector<std::pair<std::string, std::string>> renamed;
};

// True when "<folder>/library.sqlite" is a regular file (links followed).
bool is_library(const fs::path& folder);

// Orlith's library folder (`util::folders::default_orlith_library`) when there is a home folder
// and that folder is a library.
std::optional<fs::path> default_root();

// Copies the other library's item files and site icons into our `items` and
// `favicons` folders. Never overwrites or deletes anything; safe to repeat.
util::Result<CopyReport> copy_files(const fs::path& other_root, const fs::path& own_root);

}  // namespace orlith
