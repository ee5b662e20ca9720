#include "ui/core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace files {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor and removes the temporary file unless the write went through.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Created with the old file's permissions when there is one.
  util::Status open(const fs::path& old) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) return util::errno_error("create " + path_.string(), errno);
    struct stat st {};
    if (::stat(old.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
    return {};
  }

  util::Status write(std::string_view text) {
    while (!text.empty()) {
      ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return util::errno_error("write " + path_.string(), errno);
      text.remove_prefix(static_cast<size_t>(n));
    }
    if (::fsync(fd_) != 0) return util::errno_error("sync " + path_.string(), errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return util::errno_error("close " + path_.string(), errno);
    return {};
  }

  util::Status rename_to(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return util::errno_error("rename " + path_.string() + " → " + target.string(), errno);
    }
    kept_ = true;
    return {};
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Makes the rename itself survive a crash; a failure here loses nothing that was written.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

util::Status replace_file(const fs::path& link_or_path, std::string_view text) {
  // A file kept elsewhere behind a symbolic link stays there; the link stays a link.
  std::error_code ec;
  fs::path path = link_or_path;
  if (fs::is_symlink(path, ec)) {
    fs::path target = fs::weakly_canonical(path, ec);
    if (!ec) path = target;
  }
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());
  // A temporary file left by an earlier crash of this same process id goes first.
  ::unlink(temp.c_str());
  TempFile file(temp);
  VL_TRY(file.open(path));
  VL_TRY(file.write(text));
  VL_TRY(file.rename_to(path));
  sync_folder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
  return {};
}

}  // namespace files
