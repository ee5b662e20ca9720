// What interrupted adds leave in the items folder, found and removed when a library opens.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/ingest.h"
#include "library/util/file_offsets.h"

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

// A temporary file opened and locked for its removal: no add holds it any more, in this
// process or another one (an add locks it from its creation until its row is written).
class AbandonedFile {
 public:
  // Nothing when the file is gone, is no regular file, or is still held by its add (or
  // its lock cannot be tried: then it might be).
  static std::optional<AbandonedFile> take(const fs::path& temp) {
    int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    AbandonedFile file(fd);
    struct flock lock {};
    // The whole file: refused while an add holds its write lock (whatever part of the file an
    // add of this or an earlier version locks); holds one off meanwhile.
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) return std::nullopt;
    // Read once locked: its links are final now, and the name must still be this file.
    struct stat named {};
    if (::fstat(fd, &file.st_) != 0 || !S_ISREG(file.st_.st_mode) ||
        ::lstat(temp.c_str(), &named) != 0 || named.st_dev != file.st_.st_dev ||
        named.st_ino != file.st_.st_ino)
      return std::nullopt;
    return file;
  }
  AbandonedFile(AbandonedFile&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), st_(other.st_) {}
  AbandonedFile(const AbandonedFile&) = delete;
  AbandonedFile& operator=(const AbandonedFile&) = delete;
  AbandonedFile& operator=(AbandonedFile&&) = delete;
  ~AbandonedFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  const struct stat& status() const { return st_; }

 private:
  explicit AbandonedFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  struct stat st_ {};
};

// Removes the leftovers of one month folder; the number of files removed.
size_t clean_folder(const fs::path& folder, const std::string& month,
                    const ReferencedPath& referenced) {
  std::vector<FolderEntry> entries = list_folder(folder);
  size_t removed = 0;
  for (const FolderEntry& leftover : entries) {
    if (!leftover.partial) continue;
    fs::path temp = folder / leftover.name;
    // Held locked until both names are gone, so that no add can take it up meanwhile.
    std::optional<AbandonedFile> abandoned = AbandonedFile::take(temp);
    if (!abandoned) continue;
    const struct stat& st = abandoned->status();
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

ReferencedPath referenced_in(records::LibraryPtr library) {
  auto paths = std::make_shared<std::optional<std::unordered_set<std::string>>>();
  return [library = std::move(library), paths](const std::string& file_path) {
    if (!*paths) {  // made on the first question: most openings ask none
      paths->emplace();
      for (const records::ItemPtr& item : library->items())
        if (item->filePath) (*paths)->insert(normal_form(*item->filePath));
    }
    return (*paths)->contains(normal_form(file_path));
  };
}

size_t remove_leftovers(const fs::path& root, const ReferencedPath& referenced) {
  // An items folder that is a link out of the library is another folder's business.
  util::Result<fs::path> items = records::real_items_folder(root);
  if (!items.ok()) return 0;
  std::error_code ec;
  fs::directory_iterator it(*items, ec);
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
