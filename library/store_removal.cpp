// The files of items removed for good, taken out part by part with a journal that outlasts a
// crash, a kill or a quit.
#include "library/store_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "library/store_internal.h"
#include "library/util/atomic_file.h"
#include "library/util/file_offsets.h"
#include "library/util/unicode.h"
#include "library/util/uuid.h"

namespace store {

namespace {

// The path a stored file path names, lexically normal, for deciding whether a file is still in
// use: under the items folder unless it is absolute.
fs::path referenced_path(const fs::path& items_dir, const records::Item& item) {
  if (item.path) return item.path->lexically_normal();
  return (items_dir / fs::path(*item.filePath)).lexically_normal();
}

std::string real_location(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? std::string() : real.string();
}

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// An open journal, not followed through a link: its time, its files and its rows.
struct Journal {
  timespec written{};
  std::vector<std::string> files;
  std::vector<std::string> ids;
};

std::optional<Journal> open_journal(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Journal journal;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) journal.written = st.st_mtim;
  std::string text;
  char buffer[1 << 16];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  // Each entry is ended by a NUL byte; a journal is written whole, so nothing follows the last.
  // The empty entry parts the files from the rows.
  std::vector<std::string>* entries = &journal.files;
  for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1) {
    if (end == start && entries == &journal.files) {
      entries = &journal.ids;
      continue;
    }
    entries->push_back(text.substr(start, end - start));
  }
  return journal;
}

// Which of these files a row of the library's database names by its stored path, read now.
util::Result<std::unordered_set<std::string>> named_files(const fs::path& root,
                                                          std::span<const NotedFile> files) {
  std::unordered_set<std::string> named;
  nlohmann::json list = nlohmann::json::array();
  for (const NotedFile& file : files) {
    // A list in JSON cannot carry it as it is stored: it stays, as though a row named it.
    if (!util::unicode::is_valid_utf8(file.path)) {
      named.insert(file.path);
      continue;
    }
    list.push_back(file.path);
  }
  if (list.empty()) return named;
  const fs::path db_path = root / internal::kDatabaseName;
  VL_ASSIGN_OR_RETURN(
      auto db, internal::open_reader(db_path).context(fmt::format("open {}", db_path.string())));
  VL_ASSIGN_OR_RETURN(auto stmt, db.prepare("SELECT DISTINCT filePath FROM item WHERE filePath IN "
                                            "(SELECT value FROM json_each(?1))"));
  VL_TRY(stmt.bind(1, list.dump()));
  while (true) {
    VL_ASSIGN_OR_RETURN(bool row, stmt.step().context("look up the files rows name"));
    if (!row) return named;
    named.insert(stmt.column_text(0));
  }
}

}  // namespace

util::Result<fs::path> write_removal_journal(const fs::path& root,
                                             const std::vector<std::string>& files,
                                             const std::vector<std::string>& ids) {
  const std::string name = std::string(kRemovalJournalPrefix) + util::uuid_v4();
  std::string text;
  for (const std::string& file : files) {
    text += file;
    text += '\0';
  }
  if (!ids.empty()) text += '\0';
  for (const std::string& id : ids) {
    text += id;
    text += '\0';
  }
  fs::path journal = root / name;
  VL_TRY(util::replace_file(journal, text, name + std::string(kRemovalJournalTemp)));
  return journal;
}

// --- TrashRows ---

void TrashRows::took(size_t count, std::chrono::steady_clock::duration took) {
  if (count < part_rows_) return;
  const double seconds = std::chrono::duration<double>(took).count();
  const double most = static_cast<double>(std::min(kMostRowsPerRemovalPart, 2 * count));
  const double fit = seconds > 0 ? static_cast<double>(count) *
                                       std::chrono::duration<double>(kRowPartTime).count() / seconds
                                 : most;
  part_rows_ = std::max(kRowsPerRemovalPart, static_cast<size_t>(std::min(fit, most)));
}

void TrashRows::cut_band() {
  if (next_ < band_end_ || done()) return;
  // As many bands as the whole emptying's parts of the present size would make: every band
  // spans the whole of the ids, so the last bands are no narrower than the first.
  const size_t parts = (ids_.size() + part_rows_ - 1) / part_rows_;
  const size_t bands =
      std::max<size_t>(1, static_cast<size_t>(std::lround(std::sqrt(static_cast<double>(parts)))));
  band_end_ = next_ + std::min(left(), (parts + bands - 1) / bands * part_rows_);
  std::sort(ids_.begin() + static_cast<ptrdiff_t>(next_),
            ids_.begin() + static_cast<ptrdiff_t>(band_end_));
}

// --- UnusedFiles ---

UnusedFiles::UnusedFiles(records::LibraryPtr library) : library_(std::move(library)) {}

bool UnusedFiles::in_use(const fs::path& path, const std::string& lexical,
                         const std::string& real) {
  const fs::path items_dir = library_->root() / "items";
  if (!indexed_) {
    indexed_ = true;
    for (const records::ItemPtr& item : library_->items())
      if (item->filePath)
        named_.emplace(referenced_path(items_dir, *item).filename().string(), item.get());
  }
  for (const std::string& name : {path.filename().string(), fs::path(real).filename().string()}) {
    auto [first, last] = named_.equal_range(name);
    for (auto it = first; it != last; ++it) {
      const std::string ref = referenced_path(items_dir, *it->second).string();
      if (ref == lexical) return true;
      auto [known, added] = real_of_named_.try_emplace(ref);
      if (added) known->second = real_location(ref);
      if (known->second == real) return true;
    }
  }
  return false;
}

bool UnusedFiles::remove(std::string_view file_path,
                         const std::optional<timespec>& unchanged_since) {
  const fs::path& root = library_->root();
  auto path = records::item_path(root, file_path);
  if (!path || !records::resolve_item_file(root, file_path)) return false;
  std::string real = real_location(*path);
  if (real.empty()) return false;
  if (in_use(*path, path->lexically_normal().string(), real)) return false;
  if (gone_.contains(real)) return false;
  struct stat st {};
  if (::lstat(path->c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
    return false;
  if (unchanged_since && later(st.st_ctim, *unchanged_since)) return false;
  if (::unlink(path->c_str()) != 0) return false;
  gone_.insert(std::move(real));
  return true;
}

LeftOverJournals read_left_over_journals(const fs::path& root) {
  LeftOverJournals left;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (!name.starts_with(kRemovalJournalPrefix)) continue;
    if (name.ends_with(kRemovalJournalTemp)) {
      ::unlink(it->path().c_str());
    } else {
      left.journals.push_back(it->path());
    }
  }
  std::sort(left.journals.begin(), left.journals.end());
  for (const fs::path& path : left.journals) {
    std::optional<Journal> journal = open_journal(path);
    if (!journal) continue;
    for (std::string& file : journal->files)
      left.files.push_back({std::move(file), journal->written});
    left.ids.insert(left.ids.end(), std::make_move_iterator(journal->ids.begin()),
                    std::make_move_iterator(journal->ids.end()));
  }
  return left;
}

// --- FileRemoval ---

FileRemoval::FileRemoval(records::LibraryPtr library, std::vector<NotedFile> files,
                         std::vector<fs::path> journals)
    : root_(library->root()),
      files_(std::move(files)),
      journals_(std::move(journals)),
      unused_(std::move(library)) {}

size_t FileRemoval::remove_part() {
  if (!log_copied_) {
    // Failing, it is left to the next checkpoint of any connection.
    const util::Result<bool> copied = internal::copy_log(root_ / internal::kDatabaseName);
    log_copied_ = !copied.ok() || *copied;
  }
  const size_t end = std::min(files_.size(), next_ + kFilesPerRemovalPart);
  const std::span<const NotedFile> part(files_.data() + next_, end - next_);
  util::Result<std::unordered_set<std::string>> named = named_files(root_, part);
  size_t removed = 0;
  if (named.ok()) {
    for (const NotedFile& file : part)
      if (!named->contains(file.path)) removed += unused_.remove(file.path, file.unchanged_since);
  } else {
    unasked_ = true;
  }
  next_ = end;
  if (next_ >= files_.size()) {
    if (!unasked_)
      for (const fs::path& journal : journals_) ::unlink(journal.c_str());
    journals_.clear();
  }
  return removed;
}

}  // namespace store
