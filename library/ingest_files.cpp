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
#include "library/util/file_offsets.h"
#include "library/util/unicode.h"

namespace ingest {

namespace {

constexpr int kMaxDepth = 12;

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

// One walk of folders into `out`, counting the entries that are neither a folder nor a regular
// file, and the links to folders, which are left out. Once it holds `bounds.files` files it
// takes no more: it goes on reading names, to count the files it leaves out, until it has
// counted `bounds.counted` of them.
class FolderWalk {
 public:
  FolderWalk(CollectedFiles& out, const WalkBounds& bounds) : out_(out), bounds_(bounds) {}

  // Walks a given folder, which is listed with the number of its files left out, if any.
  void walk_given(const fs::path& folder) {
    const uint64_t before = counted_;
    walk(folder, 0);
    if (counted_ > before || stopped_)
      out_.left_out.push_back({folder, counted_ - before, stopped_});
  }

  void walk(const fs::path& folder, int depth) {
    if (depth > kMaxDepth || stopped_) return;
    if (!first_visit(folder, visited_)) return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    if (full()) {
      // Only counted: the listing's order will do.
      for (; it != fs::directory_iterator() && !stopped_; it.increment(ec)) {
        if (ec) break;
        visit(*it, depth);
      }
      return;
    }
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename().native() < b.path().filename().native();
    });
    for (const auto& entry : entries) {
      if (stopped_) return;
      visit(entry, depth);
    }
  }

 private:
  bool full() const { return out_.files.size() >= bounds_.files; }

  void visit(const fs::directory_entry& entry, int depth) {
    if (entry.path().filename().native().starts_with('.')) return;
    // The listing's type, without a look at the entry itself unless it is a link (followed).
    std::error_code ec;
    const bool folder = entry.is_directory(ec);
    if (ec) {
      if (!full()) ++out_.unreadable;  // a dangling link or a link loop
      return;
    }
    if (folder) {
      // A link to a folder may lead anywhere (the home folder, the whole disk): not followed.
      if (entry.is_symlink(ec)) {
        if (!full()) ++out_.linked_folders;
      } else if (!is_package(entry.path())) {
        walk(entry.path(), depth + 1);
      }
    } else if (entry.is_regular_file(ec)) {
      if (!full())
        out_.files.push_back(entry.path());
      else if (counted_ < bounds_.counted)
        ++counted_;
      else
        stopped_ = true;
    } else if (!full()) {
      ++out_.unreadable;
    }
  }

  CollectedFiles& out_;
  const WalkBounds& bounds_;
  Visited visited_;
  uint64_t counted_ = 0;  // the files left out
  bool stopped_ = false;  // at the bound of that count
};

// Errors that a write into the library gives when its disk or file system refuses more.
bool is_write_side(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS;
}

AddFailure source_failure(util::Error error) {
  return AddFailure{std::move(error), FailedAt::Source};
}
AddFailure library_failure(util::Error error) {
  return AddFailure{std::move(error), FailedAt::Library};
}
AddFailure stopped_failure(const fs::path& path) {
  return AddFailure{stopped_error("add " + path.string()), FailedAt::Stopped};
}

// Copies the file into a fresh temporary file of the item in `folder`: its path, or
// the failure (the temporary file removed).
std::variant<fs::path, AddFailure> copy_to_partial(const fs::path& from, const fs::path& folder,
                                                   const std::string& id, const CopyBytes& copy,
                                                   const AddStop* stop) {
  int src = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (src < 0) return source_failure(util::errno_error("open " + from.string(), errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{src};
  auto claimed = claim_partial(folder, id);
  if (!claimed.ok()) return library_failure(std::move(claimed).error());
  util::Status copied =
      copy ? copy(src, claimed->fd(), stop) : copy_bytes(src, claimed->fd(), stop);
  // Dropped uncommitted, the file is removed.
  if (stop_requested(stop)) return stopped_failure(from);
  if (copied.ok()) copied = claimed->commit();
  if (!copied.ok()) {
    util::Error error = std::move(copied).error().context("copy " + from.string() + " → " +
                                                          claimed->path().string());
    if (is_write_side(error.code())) return library_failure(std::move(error));
    return source_failure(std::move(error));
  }
  return claimed->path();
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

records::ItemKind kind_for_path(const fs::path& path) {
  auto ext = lower_extension(path);
  if (!ext) return records::ItemKind::File;
  if (contains(kImageExtensions, *ext)) return records::ItemKind::Image;
  if (contains(kVideoExtensions, *ext)) return records::ItemKind::Video;
  return records::ItemKind::File;
}

bool is_package(const fs::path& folder) {
  auto ext = lower_extension(folder);
  return ext && contains(kPackageExtensions, *ext);
}

void collect_dir(const fs::path& folder, int depth, std::vector<fs::path>& out) {
  CollectedFiles collected;
  collected.files = std::move(out);
  const WalkBounds bounds;
  FolderWalk(collected, bounds).walk(folder, depth);
  out = std::move(collected.files);
}

uint64_t CollectedFiles::left_out_files() const {
  uint64_t n = 0;
  for (const auto& folder : left_out) n += folder.files;
  return n;
}

CollectedFiles gather_files(const std::vector<fs::path>& paths, const WalkBounds& bounds) {
  CollectedFiles out;
  FolderWalk walk(out, bounds);
  for (const auto& path : paths) {
    auto name = last_name(path);
    bool hidden = name && name->starts_with('.');
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec) {
      // A dangling link or a link loop is unreadable; a path with nothing at all there is
      // missing (gone since it was chosen, most likely).
      struct stat link {};
      if (::lstat(path.c_str(), &link) == 0) {
        if (!hidden) ++out.unreadable;
      } else if (errno == ENOENT || errno == ENOTDIR) {
        ++out.missing;
      } else if (!hidden) {
        ++out.unreadable;
      }
      continue;
    }
    if (fs::is_directory(st)) {
      if (!is_package(path)) walk.walk_given(path);
    } else if (fs::is_regular_file(st)) {
      if (hidden)
        ++out.hidden;
      else
        out.files.push_back(path);
    } else if (!hidden) {
      ++out.unreadable;
    }
  }
  return out;
}

std::vector<fs::path> collect_files(const std::vector<fs::path>& paths) {
  return gather_files(paths).files;
}

StagedOutcome stage_file(const fs::path& root, const fs::path& path, const KnownHash& known,
                         const CopyBytes& copy, const AddStop* stop) {
  if (stop_requested(stop)) return stopped_failure(path);
  auto digest = sha256_file(path, stop);
  if (stop_requested(stop)) return stopped_failure(path);
  if (!digest.ok()) return source_failure(std::move(digest).error());
  if (known && known(digest->hash)) return Duplicate{};

  auto month = ensure_month_folder(root);
  if (!month.ok()) return library_failure(std::move(month).error());
  const fs::path& folder = month->second;

  records::NewItem item = records::NewItem::new_(kind_for_path(path));
  auto copied = copy_to_partial(path, folder, item.id, copy, stop);
  if (auto* failure = std::get_if<AddFailure>(&copied)) return std::move(*failure);
  fs::path temp = std::get<fs::path>(std::move(copied));
  auto fail_after_copy = [&](AddFailure failure) {
    settle_partial(temp);
    return failure;
  };
  // The copy is checked against the hash the duplicate test used.
  auto check = sha256_file(temp, stop);
  if (stop_requested(stop)) return fail_after_copy(stopped_failure(path));
  if (!check.ok()) return fail_after_copy(library_failure(std::move(check).error()));
  if (check->hash != digest->hash || check->size != digest->size)
    return fail_after_copy(AddFailure{
        util::Error("the file changed while it was copied").context("copy " + path.string()),
        FailedAt::Changed});

  auto raw_name = last_name(path);
  std::string wanted = raw_name ? util::unicode::sanitize_utf8(*raw_name) : "Untitled";
  auto name = link_numbered(folder, temp, split_name(sanitize_file_name(wanted)));
  if (!name.ok()) return fail_after_copy(library_failure(std::move(name).error()));
  if (stop_requested(stop)) {
    ::unlink((folder / *name).c_str());
    return fail_after_copy(stopped_failure(path));
  }

  if (raw_name) item.title = split_name(wanted).stem;
  item.filePath = month->first + "/" + *name;
  item.fileHash = std::move(digest->hash);
  item.fileSize = digest->size;
  if (auto created = created_seconds(path)) item.createdAt = *created;
  if (item.kind == records::ItemKind::Image) {
    if (auto size = picture_size(folder / *name)) {
      item.width = size->width;
      item.height = size->height;
    }
  }
  return item;
}

util::Result<IngestOutcome> ingest_file(const fs::path& root, const fs::path& path,
                                        const KnownHash& known) {
  StagedOutcome staged = stage_file(root, path, known);
  if (auto* failure = std::get_if<AddFailure>(&staged)) return std::move(failure->error);
  if (std::holds_alternative<Duplicate>(staged)) return IngestOutcome{Duplicate{}};
  records::NewItem item = std::get<records::NewItem>(std::move(staged));
  settle_file(root, item);
  return IngestOutcome{std::move(item)};
}

}  // namespace ingest
