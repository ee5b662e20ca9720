/*
 * Ties a path on disk to the life of an object: an empty path means nothing is owned, and moves
 * keep one owner per path.
 */
#include "library/util/remove_guard.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace util {

namespace fs = std::filesystem;

RemoveGuard::~RemoveGuard() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

RemoveGuard::RemoveGuard(RemoveGuard&& other) noexcept : path_(std::move(other.path_)) {
  // A moved-from path has no promised value; left filled, both guards would remove it.
  other.path_.clear();
}

RemoveGuard& RemoveGuard::operator=(RemoveGuard&& other) noexcept {
  if (this != &other) {
    // Holds the old path, which is removed at the end of this block.
    RemoveGuard dropped(std::move(*this));
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

Result<TempDir> TempDir::create(std::string_view prefix, const fs::path& parent) {
  std::error_code ec;
  fs::path folder = parent.empty() ? fs::temp_directory_path(ec) : parent;
  if (ec) return errno_error("find the temporary folder", ec.value());
  std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp writes the chosen name into `pattern`.
  if (!::mkdtemp(pattern.data())) return errno_error("create " + pattern, errno);
  return TempDir(fs::path(pattern));
}

}  // namespace util
