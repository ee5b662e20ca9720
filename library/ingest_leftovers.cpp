// What interrupted adds leave in the items folder, found and removed when a library opens.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "library/ingest.h"

namespace ingest {

namespace {

// A relative path as one text, so that "a//b" and "a/./b" meet "a/b".
std::string normal_form(const std::string& file_path) {
  return fs::path(file_path).lexically_normal().generic_string();
}

struct FolderEntry {
  std::string name;
  bool partial = false;
};

std::vector<FolderEntry> list_folder(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().native();
    bool partial = name.starts_with(kPartialPrefix);
    entries.push_back({std::move(name), partial});
  }
  return entries;
}

// Removes the leftovers of one month folder; the number of files removed.
size_t clean_folder(const fs::path& folder, const std::string& month,
                    const ReferencedPath& referenced) {
  std::vector<FolderEntry> entries = list_folder(folder);
  size_t removed = 0;
  for (const FolderEntry& leftover : entries) {
    if (!leftover.partial) continue;
    fs::path temp = folder / leftover.name;
    struct stat st {};
    if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_nlink > 1) {
      // It had got its final name: that name is ours too, kept only when a row has it.
      for (const FolderEntry& other : entries) {
        if (other.partial) continue;
        fs::path path = folder / other.name;
        struct stat os {};
        if (::lstat(path.c_str(), &os) != 0 || os.st_dev != st.st_dev || os.st_ino != st.st_ino)
          continue;
        if (!referenced || referenced(month + "/" + other.name)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
      }
    }
    if (::unlink(temp.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

ReferencedPath referenced_in(model::LibraryPtr library) {
  auto paths = std::make_shared<std::optional<std::unordered_set<std::string>>>();
  return [library = std::move(library), paths](const std::string& file_path) {
    if (!*paths) {  // made on the first question: most openings ask none
      paths->emplace();
      for (const model::ItemPtr& item : library->items())
        if (item->filePath) (*paths)->insert(normal_form(*item->filePath));
    }
    return (*paths)->contains(normal_form(file_path));
  };
}

size_t remove_leftovers(const fs::path& root, const ReferencedPath& referenced) {
  std::error_code ec;
  fs::directory_iterator it(root / "items", ec);
  if (ec) return 0;
  size_t removed = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    removed += clean_folder(it->path(), it->path().filename().native(), referenced);
  }
  return removed;
}

}  // namespace ingest
