// File names in the library: month folders, cleaning, free names and exclusive claims.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "library/ingest.h"
#include "library/ingest_internal.h"
#include "library/util/clock.h"
#include "library/util/file_offsets.h"
#include "library/util/unicode.h"

namespace ingest {

namespace {

// The longest file name the system takes, in bytes.
constexpr size_t kNameMax = 255;
// An "extension" longer than this is kept as part of the stem when a name must be shortened.
constexpr size_t kLongestKeptExtension = 64;

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The first `max` bytes of UTF-8 text, cut back to a character boundary.
std::string cut_utf8(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t end = max;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

bool exists_no_follow(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// One plain name: no separator, no NUL, not "." or "..", not empty.
bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string month_rel(double seconds) {
  time_t t = static_cast<time_t>(std::floor(seconds));
  struct tm local {};
  if (!localtime_r(&t, &local)) return "1970-01";
  char buf[32];
  size_t n = strftime(buf, sizeof buf, "%Y-%m", &local);
  return std::string(buf, n);
}

util::Result<std::pair<std::string, fs::path>> ensure_month_folder(const fs::path& root) {
  std::string month = month_rel(util::now_seconds());
  fs::path folder = root / "items" / month;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return util::Error(ec.message(), ec.value());
  return std::pair{std::move(month), std::move(folder)};
}

std::string sanitize_file_name(std::string_view name) {
  std::u32string cps = util::unicode::decode(name);
  // Pasted names and page titles may carry them; in a file name they reorder what is shown,
  // so that a name ending in ".exe" can look like one ending in ".jpg".
  std::erase_if(cps, util::unicode::is_bidi_control);
  for (char32_t& c : cps) {
    if (c == U'/' || c == U':' || c == U'\\')
      c = U'-';
    else if (is_control(c))
      c = U' ';
  }
  std::string cleaned = util::unicode::trim(util::unicode::encode(cps));
  size_t dots = cleaned.find_first_not_of('.');
  cleaned.erase(0, dots == std::string::npos ? cleaned.size() : dots);
  if (cleaned.empty()) return "Untitled";
  return cleaned;
}

NameParts split_name(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string numbered_name(const NameParts& parts, uint64_t n) {
  std::string stem = parts.stem;
  bool has_ext = parts.extension.has_value();
  std::string ext = parts.extension.value_or(std::string());
  std::string number;
  if (n >= 2) number.append(" ").append(std::to_string(n));
  auto ext_bytes = [&] { return has_ext ? ext.size() + 1 : 0; };
  if (stem.size() + number.size() + ext_bytes() > kNameMax) {
    if (ext.size() > kLongestKeptExtension) {
      stem.append(".").append(ext);
      has_ext = false;
    }
    stem = cut_utf8(stem, kNameMax - number.size() - ext_bytes());
  }
  std::string name = stem + number;
  if (has_ext) name.append(".").append(ext);
  return name;
}

std::string unique_name(const fs::path& folder, std::string_view wanted) {
  NameParts parts = split_name(sanitize_file_name(wanted));
  for (uint64_t n = 1;; ++n) {
    std::string name = numbered_name(parts, n);
    if (!exists_no_follow(folder / name)) return name;
  }
}

// --- ClaimedFile ---

ClaimedFile::ClaimedFile(ClaimedFile&& other) noexcept
    : path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      fd_(other.fd_),
      locked_(other.locked_) {
  other.fd_ = -1;
}

ClaimedFile& ClaimedFile::operator=(ClaimedFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    fd_ = other.fd_;
    locked_ = other.locked_;
    other.fd_ = -1;
  }
  return *this;
}

ClaimedFile::~ClaimedFile() {
  discard();
}

void ClaimedFile::discard() {
  if (fd_ < 0) return;
  // Removed before it is closed, so that its lock protects it to the end.
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

util::Status ClaimedFile::write_all(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return util::Error("the file is closed");
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return util::Error(std::strerror(errno), errno);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

util::Status ClaimedFile::commit() {
  if (fd_ < 0) return util::Error("the file is closed");
  // A locked file keeps a second descriptor of the same open file, which holds its lock;
  // the close below still reports what the file system says of the written bytes.
  int kept = -1;
  if (locked_) {
    kept = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return util::errno_error("keep " + path_.string(), errno);
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    ::unlink(path_.c_str());
    if (kept >= 0) ::close(kept);
    return util::errno_error("close " + path_.string(), err);
  }
  if (kept >= 0) internal::hold_partial(path_, kept);
  return {};
}

util::Result<ClaimedFile> claim_numbered(const fs::path& folder, const NameParts& parts) {
  for (uint64_t n = 1;; ++n) {
    std::string name = numbered_name(parts, n);
    if (!is_plain_name(name)) return util::Error("not a plain file name: " + name);
    fs::path path = folder / name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return ClaimedFile(std::move(path), std::move(name), fd);
    if (errno == EEXIST) continue;
    if (errno == EINTR) {
      --n;
      continue;
    }
    return util::errno_error("create " + path.string(), errno);
  }
}

util::Result<std::string> link_numbered(const fs::path& folder, const fs::path& temp,
                                        const NameParts& parts) {
  bool hard_links = true;
  for (uint64_t n = 1;; ++n) {
    std::string name = numbered_name(parts, n);
    if (!is_plain_name(name)) return util::Error("not a plain file name: " + name);
    fs::path path = folder / name;
    int done = hard_links
                   ? ::link(temp.c_str(), path.c_str())
                   : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (done == 0) return name;
    if (errno == EEXIST) continue;
    if (errno == EINTR) {
      --n;
      continue;
    }
    if (hard_links && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
      // A file system without hard links: an exclusive rename, and no second name.
      hard_links = false;
      --n;
      continue;
    }
    return util::errno_error("name " + path.string(), errno);
  }
}

util::Result<ClaimedFile> claim_unique_name(const fs::path& folder, std::string_view wanted) {
  return claim_numbered(folder, split_name(sanitize_file_name(wanted)));
}

}  // namespace ingest
