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
#include <cstdio>
#include <ctime>
#include <span>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>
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

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

double seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Bytes read from a journal at a time.
constexpr size_t kJournalChunk = size_t{1} << 16;

// A journal's entries, read as they come: each ended by a NUL byte; a journal is written whole,
// so nothing follows the last. The first empty entry parts the files from the rows; later ones
// name nothing and are passed over, so that only entries take room.
class JournalEntries {
 public:
  explicit JournalEntries(LeftOverJournal& journal) : journal_(journal) {}
  void take(std::string_view bytes) {
    for (size_t end; (end = bytes.find('\0')) != std::string_view::npos;
         bytes.remove_prefix(end + 1)) {
      entry_.append(bytes.substr(0, end));
      if (!entry_.empty()) {
        (ids_ ? journal_.ids : journal_.files).push_back(std::exchange(entry_, {}));
      } else {
        ids_ = true;
      }
    }
    entry_.append(bytes);
  }

 private:
  LeftOverJournal& journal_;
  std::string entry_;
  bool ids_ = false;
};

// Renames a journal the next open does not act on out of the journals' way, and says why.
PassedOverJournal set_aside(const fs::path& path, util::Error why) {
  const std::string name = path.filename().native();
  const fs::path aside = path.parent_path() / (std::string(kSetAsideJournalPrefix) +
                                               name.substr(kRemovalJournalPrefix.size()));
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0)
    return {path, std::nullopt, why.context(util::errno_error("set aside", errno).full())};
  return {path, aside, std::move(why)};
}

util::Error too_large(uintmax_t size, uintmax_t limit) {
  return util::Error(
      fmt::format("{} bytes, more than the {} bytes of the library's database", size, limit));
}

// Reads the journal at `path` into `left`: its entries, or why it is passed over. Nothing here
// waits for a writer: a journal that is not a regular file is never opened for reading.
void read_journal(const fs::path& path, uintmax_t limit, LeftOverJournals& left) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;  // gone meanwhile
  if (!S_ISREG(st.st_mode)) {
    left.passed_over.push_back(set_aside(path, util::Error("not a regular file")));
    return;
  }
  if (static_cast<uintmax_t>(st.st_size) > limit) {
    left.passed_over.push_back(
        set_aside(path, too_large(static_cast<uintmax_t>(st.st_size), limit)));
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    left.passed_over.push_back({path, std::nullopt, util::errno_error("open", errno)});
    return;
  }
  LeftOverJournal journal;
  journal.path = path;
  std::optional<util::Error> failed;
  // Made anew under its name since it was looked at, it is looked at again.
  if (::fstat(fd, &st) != 0) {
    failed = util::errno_error("read", errno);
  } else if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    left.passed_over.push_back(set_aside(path, util::Error("not a regular file")));
    return;
  }
  journal.written = st.st_mtim;
  JournalEntries entries(journal);
  std::string buffer(kJournalChunk, '\0');
  uintmax_t total = 0;
  while (!failed) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = util::errno_error("read", errno);
    if (n <= 0) break;
    total += static_cast<uintmax_t>(n);
    if (total > limit) break;
    entries.take(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  ::close(fd);
  if (failed) {
    left.passed_over.push_back({path, std::nullopt, std::move(*failed)});
  } else if (total > limit) {
    left.passed_over.push_back(set_aside(path, too_large(total, limit)));
  } else {
    left.journals.push_back(std::move(journal));
  }
}

// The time of the clock, as precise as it reads.
timespec clock_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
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
                                             const std::vector<std::string>& ids,
                                             std::optional<timespec> noted_at) {
  const std::string name = std::string(kRemovalJournalPrefix) + util::uuid_v4();
  std::string text;
  // An empty entry would part the files from the rows; an empty stored path names no file.
  for (const std::string& file : files) {
    if (file.empty()) continue;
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
  // Its time is the clock's as precise as it reads, rather than the file system's, which may
  // lag behind by a tick: no row trashed before it looks trashed after it.
  const timespec times[2] = {{0, UTIME_OMIT}, noted_at.value_or(clock_now())};
  if (::utimensat(AT_FDCWD, journal.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return util::errno_error("note the time of " + journal.string(), errno);
  return journal;
}

uintmax_t removal_journal_limit(const fs::path& root) {
  const fs::path db = root / internal::kDatabaseName;
  uintmax_t limit = 0;
  for (const fs::path& file : {db, fs::path(db.native() + "-wal")}) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      limit += static_cast<uintmax_t>(st.st_size);
  }
  return limit;
}

LeftOverJournals read_left_over_journals(const fs::path& root) {
  LeftOverJournals left;
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (!name.starts_with(kRemovalJournalPrefix)) continue;
    if (name.ends_with(kRemovalJournalTemp)) {
      ::unlink(it->path().c_str());
    } else {
      found.push_back(it->path());
    }
  }
  std::sort(found.begin(), found.end());
  const uintmax_t limit = found.empty() ? 0 : removal_journal_limit(root);
  for (const fs::path& path : found) read_journal(path, limit, left);
  return left;
}

// --- Noting an emptying ---

EmptiedTrash note_emptying(TakenTrash taken) {
  EmptiedTrash emptied;
  emptied.count = taken.items_.size();
  if (taken.items_.empty()) return emptied;
  // The items' ids, viewing the items' own texts.
  std::unordered_set<std::string_view> unread;
  unread.reserve(taken.items_.size());
  std::vector<std::string> files;
  for (const records::ItemPtr& item : taken.items_) {
    unread.insert(item->id);
    if (item->filePath) files.push_back(*item->filePath);
  }
  // The rowids, read from the ids' index alone; each row's id is taken out of `unread`, which is
  // left with the items that have none.
  std::vector<std::pair<int64_t, std::string>> rows;
  rows.reserve(taken.items_.size());
  util::Status read = [&]() -> util::Status {
    const fs::path db_path = taken.root_ / internal::kDatabaseName;
    VL_ASSIGN_OR_RETURN(auto db, internal::open_reader(db_path));
    VL_ASSIGN_OR_RETURN(auto stmt, db.prepare("SELECT rowid, id FROM item ORDER BY id"));
    while (true) {
      VL_ASSIGN_OR_RETURN(bool row, stmt.step());
      if (!row) return {};
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.handle(), 1));
      const std::string_view id(text ? text : "",
                                static_cast<size_t>(sqlite3_column_bytes(stmt.handle(), 1)));
      const auto found = unread.find(id);
      if (found == unread.end()) continue;
      rows.emplace_back(stmt.column_int(0), *found);
      unread.erase(found);
    }
  }();
  std::vector<std::string> ids;
  ids.reserve(taken.items_.size());
  if (read.ok()) {
    // In rowid order: the parts cut it into bands (`TrashRows`).
    std::sort(rows.begin(), rows.end());
    for (auto& row : rows) ids.push_back(std::move(row.second));
    ids.insert(ids.end(), unread.begin(), unread.end());
  } else {
    for (const records::ItemPtr& item : taken.items_) ids.push_back(item->id);
  }

  // The rows and files are noted before the rows go, so that the next open finishes the
  // emptying after a kill or a quit.
  std::optional<fs::path> journal;
  auto written = write_removal_journal(taken.root_, files, ids, taken.taken_at_);
  if (written.ok()) {
    journal = std::move(written).value();
  } else {
    emptied.unnoted = written.error();
  }
  emptied.rows = TrashRows(std::move(ids), std::move(journal), taken.taken_at_);
  return emptied;
}

// --- TrashRows ---

TrashRows::TrashRows(std::vector<std::string> ids, std::optional<fs::path> journal,
                     std::optional<timespec> noted_at)
    : ids_(std::move(ids)) {
  noted_.push_back({ids_.size(), noted_at});
  if (journal) journals_.push_back(std::move(*journal));
  cut_band();
}

TrashRows::TrashRows(std::vector<LeftOverJournal> left) : files_from_journals_(true) {
  for (LeftOverJournal& journal : left) {
    const size_t report = reports_.size();
    reports_.emplace_back().journal = journal.path;
    for (std::string& file : journal.files)
      files_.push_back({std::move(file), journal.written, report});
    ids_.insert(ids_.end(), std::make_move_iterator(journal.ids.begin()),
                std::make_move_iterator(journal.ids.end()));
    noted_.push_back({ids_.size(), journal.written, report});
    journals_.push_back(std::move(journal.path));
  }
  cut_band();
}

std::optional<double> TrashRows::next_noted_at() const {
  const Noted* noted = next_noted();
  if (!noted || !noted->written) return std::nullopt;
  return seconds(*noted->written);
}

void TrashRows::passed(size_t count, size_t deleted, std::vector<std::string> files) {
  const Noted* noted = next_noted();
  next_ += std::min(count, left());
  cut_band();
  if (!noted) return;
  if (noted->report != kNoReport) reports_[noted->report].rows += deleted;
  if (files_from_journals_) return;  // noted already, each with its journal's time
  for (std::string& file : files) files_.push_back({std::move(file), noted->written});
}

void TrashRows::took(size_t count, std::chrono::steady_clock::duration took) {
  // A band's last parts may be somewhat shorter than asked for; a much shorter one is no guide.
  if (2 * count < part_rows_) return;
  const double spent = std::chrono::duration<double>(took).count();
  const double most =
      static_cast<double>(std::min({kMostRowsPerRemovalPart, kRowPartGrowth * count, share()}));
  const double fit = spent > 0 ? static_cast<double>(count) *
                                     std::chrono::duration<double>(kRowPartTime).count() / spent
                               : most;
  part_rows_ = std::max(kRowsPerRemovalPart, static_cast<size_t>(std::min(fit, most)));
}

size_t TrashRows::share() const {
  return (ids_.size() + kRowParts - 1) / kRowParts;
}

void TrashRows::cut_band() {
  if (next_ < band_end_ || done()) return;
  // As many bands as the whole emptying's parts would make, of the present size or, for the
  // first band, of the size they may grow to (the first parts are smaller, till their pace is
  // known): every band spans the whole of the ids, so the last bands are no narrower than the
  // first. A band ends with its journal's rows, which go by that journal's time.
  const size_t rows =
      next_ == 0 ? std::max(part_rows_, std::min(share(), kMostRowsPerRemovalPart)) : part_rows_;
  const size_t parts = (ids_.size() + rows - 1) / rows;
  const size_t bands =
      std::max<size_t>(1, static_cast<size_t>(std::lround(std::sqrt(static_cast<double>(parts)))));
  const Noted* noted = next_noted();
  const size_t journal_end = noted ? noted->end : ids_.size();
  band_end_ = next_ + std::min(journal_end - next_, (parts + bands - 1) / bands * rows);
  std::sort(ids_.begin() + static_cast<ptrdiff_t>(next_),
            ids_.begin() + static_cast<ptrdiff_t>(band_end_));
}

// --- UnusedFiles ---

UnusedFiles::UnusedFiles(records::LibraryPtr library)
    : library_(std::move(library)), files_(library_->root()) {}

bool UnusedFiles::in_use(const std::string& entry, const std::string& real) {
  if (!indexed_) {
    indexed_ = true;
    const fs::path items_dir = library_->root() / "items";
    // The items' files by the real location of their folder.
    std::unordered_map<std::string, std::vector<fs::path>> by_folder;
    for (const records::ItemPtr& item : library_->items()) {
      if (!item->filePath) continue;
      const fs::path path = referenced_path(items_dir, *item);
      const std::optional<fs::path> folder = files_.real_folder(path.parent_path());
      if (!folder) continue;
      used_.insert((*folder / path.filename()).native());
      by_folder[folder->native()].push_back(path.filename());
    }
    // Of those, the links, and what they resolve to: one listing of each folder rather than a
    // question per file.
    for (const auto& [folder, names] : by_folder) {
      std::unordered_set<std::string> links;
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
           it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_symlink(type_ec)) links.insert(it->path().filename().native());
      }
      for (const fs::path& name : names) {
        if (!links.contains(name.native())) continue;
        const fs::path target = fs::weakly_canonical(fs::path(folder) / name, ec);
        if (!ec) used_.insert(target.native());
      }
    }
  }
  return used_.contains(entry) || used_.contains(real);
}

UnusedFiles::Fate UnusedFiles::remove(std::string_view file_path,
                                      const std::optional<timespec>& unchanged_since) {
  const std::optional<fs::path> entry = files_.resolve(file_path);
  if (!entry) return Fate::left;
  struct stat st {};
  if (::lstat(entry->c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
    return Fate::left;
  std::string real = entry->native();
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(*entry, ec);
    if (ec) return Fate::left;
    real = target.native();
  }
  if (in_use(entry->native(), real)) return Fate::in_use;
  if (gone_.contains(entry->native())) return Fate::left;
  if (unchanged_since && later(st.st_ctim, *unchanged_since)) return Fate::left;
  if (::unlink(entry->c_str()) != 0) return Fate::left;
  gone_.insert(entry->native());
  return Fate::removed;
}

// --- FileRemoval ---

FileRemoval::FileRemoval(records::LibraryPtr library, std::vector<NotedFile> files,
                         std::vector<fs::path> journals, std::vector<JournalReport> reports)
    : root_(library->root()),
      files_(std::move(files)),
      journals_(std::move(journals)),
      reports_(std::move(reports)),
      unused_(std::move(library)) {
  if (const std::optional<util::Error>& refused = unused_.refused())
    for (JournalReport& report : reports_) report.left = *refused;
}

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
    unused_.forget_folders();
    for (const NotedFile& file : part) {
      const UnusedFiles::Fate fate = named->contains(file.path)
                                         ? UnusedFiles::Fate::in_use
                                         : unused_.remove(file.path, file.unchanged_since);
      removed += fate == UnusedFiles::Fate::removed;
      if (file.report == kNoReport) continue;
      JournalReport& report = reports_[file.report];
      report.files += fate == UnusedFiles::Fate::removed;
      report.kept += fate == UnusedFiles::Fate::in_use;
    }
  } else if (!unasked_) {
    unasked_ = named.error();
  }
  next_ = end;
  if (next_ >= files_.size()) {
    if (!unasked_) {
      for (const fs::path& journal : journals_) ::unlink(journal.c_str());
    } else {
      for (JournalReport& report : reports_) report.left = *unasked_;
    }
    journals_.clear();
  }
  return removed;
}

}  // namespace store
