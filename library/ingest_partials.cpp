// Temporary files of adds in progress: created exclusively beside their final names, locked
// against every clean-up while in use, and dropped once their rows are written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

#include "library/ingest.h"
#include "library/ingest_internal.h"
#include "library/util/file_offsets.h"

namespace ingest {

namespace {

// The descriptors that hold the locks of this process's temporary files, by path.
struct HeldPartials {
  std::mutex mu;
  std::unordered_map<std::string, int> fds;
};

HeldPartials& held() {
  static HeldPartials partials;
  return partials;
}

std::string key_of(const fs::path& temp) {
  return temp.lexically_normal().native();
}

// Takes the lock of a fresh temporary file, waiting while a clean-up holds it for a moment.
// False when the file system has no such locks: the file is then used unprotected, as the
// clean-up of such a file system cannot take the lock either and leaves the file alone.
bool lock_for_writing(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = internal::kAddLockStart;
  lock.l_len = internal::kAddLockLength;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

namespace internal {

void hold_partial(const fs::path& temp, int fd) {
  HeldPartials& partials = held();
  std::lock_guard lock(partials.mu);
  auto [it, inserted] = partials.fds.try_emplace(key_of(temp), fd);
  if (!inserted) {  // the name was settled behind our back and claimed again
    ::close(it->second);
    it->second = fd;
  }
}

}  // namespace internal

fs::path partial_path(const fs::path& folder, std::string_view id) {
  return folder / (std::string(kPartialPrefix) + std::string(id));
}

fs::path partial_path_of(const fs::path& root, const records::NewItem& item) {
  fs::path folder = root / "items";
  if (item.filePath) folder = (folder / *item.filePath).parent_path();
  return partial_path(folder, item.id);
}

util::Result<ClaimedFile> claim_partial(const fs::path& folder, std::string_view id) {
  fs::path path = partial_path(folder, id);
  std::string name = path.filename().native();
  for (;;) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return util::errno_error("create " + path.string(), errno);
    }
    if (!lock_for_writing(fd)) return ClaimedFile(std::move(path), std::move(name), fd);
    // Another process's clean-up may have found the file unlocked between its creation and
    // the lock, and removed it: then the name is free again and taken anew.
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named))
      return ClaimedFile(std::move(path), std::move(name), fd, true);
    ::close(fd);
  }
}

void settle_partial(const fs::path& temp) {
  if (!temp.filename().native().starts_with(kPartialPrefix)) return;
  ::unlink(temp.c_str());
  int fd = -1;
  {
    HeldPartials& partials = held();
    std::lock_guard lock(partials.mu);
    auto it = partials.fds.find(key_of(temp));
    if (it == partials.fds.end()) return;
    fd = it->second;
    partials.fds.erase(it);
  }
  ::close(fd);
}

void settle_file(const fs::path& root, const records::NewItem& item) {
  settle_partial(partial_path_of(root, item));
}

void discard_file(const fs::path& root, const records::NewItem& item) {
  if (item.filePath && records::is_safe_file_path(*item.filePath))
    ::unlink((root / "items" / *item.filePath).c_str());
  settle_partial(partial_path_of(root, item));
}

}  // namespace ingest
