#include "library/util/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "library/util/file_offsets.h"

namespace util {

namespace fs = std::filesystem;

namespace {

// What a temporary file's name adds to its target's, before the writer's process id.
constexpr std::string_view kTemporaryMark = ".tmp-";

// The process that writes the temporary file of this name, when it is one.
std::optional<pid_t> temporary_writer(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view digits = name.substr(mark + kTemporaryMark.size());
  pid_t pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Whether a process of this id runs (another user's too).
bool process_runs(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The temporary file being written: closes the descriptor and removes the file unless it was
// renamed into place.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !renamed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Created afresh (a file left by an earlier failure goes first), with the permissions of
  // `old` when it exists (not those of a link in its place that is not followed).
  Status create(const fs::path& old, Links links) {
    ::unlink(path_.c_str());
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) return errno_error("create " + path_.string(), errno);
    created_ = true;
    struct stat st {};
    const int found = links == Links::Follow ? ::stat(old.c_str(), &st) : ::lstat(old.c_str(), &st);
    if (found == 0 && !S_ISLNK(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
    return {};
  }

  Status write(std::string_view text, Outlast outlast) {
    while (!text.empty()) {
      ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno_error("write " + path_.string(), errno);
      text.remove_prefix(static_cast<size_t>(n));
    }
    if (outlast == Outlast::PowerLoss && ::fsync(fd_) != 0)
      return errno_error("sync " + path_.string(), errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return errno_error("close " + path_.string(), errno);
    return {};
  }

  Status rename_to(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return errno_error("rename " + path_.string() + " → " + target.string(), errno);
    }
    renamed_ = true;
    return {};
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool created_ = false;
  bool renamed_ = false;
};

// Makes the rename itself survive a crash. The new content is in place by then, so a folder
// that cannot be synced (some file systems refuse) is no failure of the write.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status replace_file(const fs::path& link_or_path, std::string_view text, std::string_view temp_name,
                    Outlast outlast, Links links) {
  std::error_code ec;
  fs::path path = link_or_path;
  if (links == Links::Follow && fs::is_symlink(path, ec)) {
    fs::path target = fs::weakly_canonical(path, ec);
    if (!ec) path = target;
  }
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  TempFile file(temp_name.empty() ? folder / temporary_path(path, ::getpid()).filename()
                                  : folder / temp_name);
  VL_TRY(file.create(path, links));
  VL_TRY(file.write(text, outlast));
  VL_TRY(file.rename_to(path));
  if (outlast == Outlast::PowerLoss) sync_folder(folder);
  return {};
}

fs::path temporary_path(const fs::path& path, long process_id) {
  return path.parent_path() /
         (path.filename().string() + std::string(kTemporaryMark) + std::to_string(process_id));
}

size_t remove_abandoned_temporaries(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  size_t removed = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::optional<pid_t> writer = temporary_writer(it->path().filename().native());
    if (!writer || process_runs(*writer)) continue;
    std::error_code gone;
    if (it->symlink_status(gone).type() == fs::file_type::directory) {
      if (fs::remove_all(it->path(), gone) != static_cast<std::uintmax_t>(-1) && !gone) ++removed;
    } else if (::unlink(it->path().c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace util
