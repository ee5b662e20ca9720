// Files and folders made into items: kinds, folder walks and the import of one file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "library/ingest.h"
#include "library/util/unicode.h"

namespace ingest {

namespace {

constexpr int kMaxDepth = 12;
constexpr size_t kMaxPaths = 5000;

constexpr std::array<std::string_view, 13> kImageExtensions = {
    "png", "jpg",  "jpeg", "gif", "webp", "heic", "heif",
    "tif", "tiff", "bmp",  "svg", "ico",  "avif"};
constexpr std::array<std::string_view, 6> kVideoExtensions = {"mp4", "mov", "m4v",
                                                              "mkv", "avi", "webm"};
constexpr std::array<std::string_view, 16> kPackageExtensions = {
    "app",        "key",         "pkg",          "kext",         "rtfd",      "pages",
    "numbers",    "sketch",      "bundle",       "plugin",       "framework", "xcodeproj",
    "playground", "xcworkspace", "musiclibrary", "photoslibrary"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The last name of a path, as the raw bytes: trailing separators and "." steps are
// ignored; nothing when the path ends in ".." or has no name at all.
std::optional<std::string> last_name(const fs::path& path) {
  const std::string& text = path.native();
  std::optional<std::string> last;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t slash = text.find('/', pos);
    if (slash == std::string::npos) slash = text.size();
    std::string piece = text.substr(pos, slash - pos);
    if (!piece.empty() && piece != ".") last = std::move(piece);
    pos = slash + 1;
  }
  if (last && *last == "..") return std::nullopt;
  return last;
}

std::optional<std::string> lower_extension(const fs::path& path) {
  auto name = last_name(path);
  if (!name) return std::nullopt;
  auto ext = split_name(util::unicode::sanitize_utf8(*name)).extension;
  if (!ext) return std::nullopt;
  return util::unicode::to_lower(*ext);
}

// Folders already walked in one collection, by device and inode, so that links
// that lead back up the tree are not walked again and again.
using Visited = std::set<std::pair<dev_t, ino_t>>;

bool first_visit(const fs::path& folder, Visited& visited) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return true;
  return visited.insert({st.st_dev, st.st_ino}).second;
}

void walk(const fs::path& folder, int depth, std::vector<fs::path>& out, Visited& visited) {
  if (depth > kMaxDepth || out.size() >= kMaxPaths) return;
  if (!first_visit(folder, visited)) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  for (const auto& entry : entries) {
    if (entry.path().filename().native().starts_with('.')) continue;
    fs::file_status st = entry.status(ec);  // follows links
    if (ec) continue;
    if (fs::is_directory(st)) {
      if (!is_package(entry.path())) walk(entry.path(), depth + 1, out, visited);
    } else if (fs::is_regular_file(st)) {
      out.push_back(entry.path());
      if (out.size() >= kMaxPaths) return;
    }
  }
}

// Copies every byte of `from` into the claimed file, in the kernel when it can.
util::Status copy_into(const fs::path& from, ClaimedFile& to) {
  int src = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (src < 0) return util::Error(std::strerror(errno), errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{src};

  bool kernel_copy = true;
  for (;;) {
    if (kernel_copy) {
      ssize_t n = ::copy_file_range(src, nullptr, to.fd(), nullptr, size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return {};
      if (errno == EINTR) continue;
      if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP) {
        kernel_copy = false;
        continue;
      }
      return util::Error(std::strerror(errno), errno);
    }
    std::vector<uint8_t> buffer(size_t{1} << 20);
    for (;;) {
      ssize_t n = ::read(src, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return util::Error(std::strerror(errno), errno);
      }
      if (n == 0) return {};
      VL_TRY(to.write_all({buffer.data(), static_cast<size_t>(n)}));
    }
  }
}

// The file's creation time, else its modification time, as seconds since 1970;
// nothing when neither can be read or it lies before 1970.
std::optional<double> created_seconds(const fs::path& path) {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0) return std::nullopt;
  const struct statx_timestamp* ts = nullptr;
  if (stx.stx_mask & STATX_BTIME)
    ts = &stx.stx_btime;
  else if (stx.stx_mask & STATX_MTIME)
    ts = &stx.stx_mtime;
  if (!ts || ts->tv_sec < 0) return std::nullopt;
  return static_cast<double>(ts->tv_sec) + static_cast<double>(ts->tv_nsec) / 1e9;
}

}  // namespace

model::ItemKind kind_for_path(const fs::path& path) {
  auto ext = lower_extension(path);
  if (!ext) return model::ItemKind::File;
  if (contains(kImageExtensions, *ext)) return model::ItemKind::Image;
  if (contains(kVideoExtensions, *ext)) return model::ItemKind::Video;
  return model::ItemKind::File;
}

bool is_package(const fs::path& folder) {
  auto ext = lower_extension(folder);
  return ext && contains(kPackageExtensions, *ext);
}

void collect_dir(const fs::path& folder, int depth, std::vector<fs::path>& out) {
  Visited visited;
  walk(folder, depth, out, visited);
}

std::vector<fs::path> collect_files(const std::vector<fs::path>& paths) {
  std::vector<fs::path> out;
  Visited visited;
  for (const auto& path : paths) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec) continue;
    if (fs::is_directory(st)) {
      if (!is_package(path)) walk(path, 0, out, visited);
    } else if (fs::is_regular_file(st)) {
      auto name = last_name(path);
      if (name && !name->starts_with('.')) out.push_back(path);
    }
  }
  return out;
}

util::Result<IngestOutcome> ingest_file(const fs::path& root, const fs::path& path,
                                        const KnownHash& known) {
  VL_ASSIGN_OR_RETURN(FileDigest digest, sha256_file(path));
  if (known && known(digest.hash)) return IngestOutcome{Duplicate{}};

  model::ItemKind kind = kind_for_path(path);
  VL_ASSIGN_OR_RETURN(auto month, ensure_month_folder(root));
  auto raw_name = last_name(path);
  std::string wanted = raw_name ? util::unicode::sanitize_utf8(*raw_name) : "Untitled";
  VL_ASSIGN_OR_RETURN(ClaimedFile copy, claim_unique_name(month.second, wanted));
  fs::path destination = copy.path();
  std::string name = copy.name();
  auto copied = copy_into(path, copy);
  if (copied.ok()) copied = copy.commit();
  if (!copied.ok())
    return std::move(copied).error().context("copy " + path.string() + " → " +
                                             destination.string());

  NewItem item = NewItem::new_(kind);
  if (raw_name) item.title = split_name(wanted).stem;
  item.filePath = month.first + "/" + name;
  item.fileHash = std::move(digest.hash);
  item.fileSize = digest.size;
  if (auto created = created_seconds(path)) item.createdAt = *created;
  if (kind == model::ItemKind::Image) {
    if (auto size = picture_size(destination)) {
      item.width = size->width;
      item.height = size->height;
    }
  }
  return IngestOutcome{std::move(item)};
}

}  // namespace ingest
