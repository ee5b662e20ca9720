// The rows and files of items removed for good. The rows go part by part on the main thread
// (`TrashRows`, deleted by the Store), then the files of the rows that went, part by part off the
// main thread, recorded in a journal in the library folder so that a crash, a kill or a quit in
// the middle leaves nothing for good: the next open takes the emptying up where it stopped.
// Paths are relative to `<root>/items`; a removal owns its journals, and the snapshot it keeps
// is the one left after the rows went.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/records.h"
#include "library/util/error.h"

namespace store {

namespace fs = std::filesystem;

class Store;
struct EmptiedTrash;
class TakenTrash;

// The journal of one emptying: "<root>/.velloran-removing-<id>", written whole (first as
// "<journal>.tmp") before any of its rows is deleted and dropped once every file is dealt with:
// the files' relative paths each ended by a NUL byte, then an empty entry and the rows' item ids,
// each ended so too. A journal without the empty entry names files alone. Its time is when it
// was noted: a row trashed after it stays. Nothing else in the library folder starts so.
inline constexpr std::string_view kRemovalJournalPrefix = ".velloran-removing-";
inline constexpr std::string_view kRemovalJournalTemp = ".tmp";
// A journal the next open does not act on (not a regular file, or larger than any emptying of
// the library writes) is renamed so: kept for a person to look at, and not read again.
inline constexpr std::string_view kSetAsideJournalPrefix = ".velloran-set-aside-";

// At most this many files go in one part of a removal: a quit waits for one part at most.
inline constexpr size_t kFilesPerRemovalPart = 1024;

// The rows of an emptied Trash go in parts, each one statement and its own transaction, which
// holds the main thread and the database's write lock. Each part writes to the database's log
// every page it touches, and the pages a part touches grow more slowly than its rows, so the
// fewer the parts the less is written: what they write grows with the square root of their
// number. An emptying goes in about `kRowParts` parts, as long as a part holds the thread no
// longer than `kRowPartTime`: the first takes `kRowsPerRemovalPart` rows, each later one as many
// as that share, or as the part before it deleted in `kRowPartTime` when fewer, at most
// `kRowPartGrowth` times as many as that part (a part whose pages were read already may go
// faster than the next), and never fewer than the first nor more than `kMostRowsPerRemovalPart`.
inline constexpr size_t kRowsPerRemovalPart = 500;
inline constexpr size_t kRowParts = 10;
inline constexpr std::chrono::milliseconds kRowPartTime{75};
inline constexpr size_t kRowPartGrowth = 4;
inline constexpr size_t kMostRowsPerRemovalPart = 4000;
// After each part the database is left to others this long before the next: a write of another
// program that met the lock waits in SQLite's busy handler, which in its first tenth of a second
// looks for the lock again at most 25 ms later each time, and so finds the lock free in a gap.
inline constexpr std::chrono::milliseconds kRowPartGap{25};

// No report: the files of an emptying of this run.
inline constexpr size_t kNoReport = static_cast<size_t>(-1);

// A file that may go once its row is deleted: its stored path and, when known, the time of the
// journal that noted it (a file whose status changed after it was made anew, and stays); for a
// journal an earlier run left, the index of its report.
struct NotedFile {
  std::string path;
  std::optional<timespec> unchanged_since;
  size_t report = kNoReport;
};

// What the next open did on the word of one journal an earlier run left.
struct JournalReport {
  fs::path journal;
  size_t rows = 0;   // rows deleted
  size_t files = 0;  // files removed
  size_t kept = 0;   // files kept, as a row names them
  // Why its other files were left: the items folder is a link, say, or the database could not
  // be asked (the journal then stays for the next start).
  std::optional<util::Error> left;
};

// Writes a new journal of these relative paths and item ids, timed `noted_at` (when not given,
// once written); its path.
util::Result<fs::path> write_removal_journal(const fs::path& root,
                                             const std::vector<std::string>& files,
                                             const std::vector<std::string>& ids = {},
                                             std::optional<timespec> noted_at = std::nullopt);

// The largest journal an emptying of the library at `root` may have written: its rows' ids and
// stored paths, which the database with its log holds (a database shrinks only when another
// program compacts it).
uintmax_t removal_journal_limit(const fs::path& root);

// One journal a crash, a kill or a quit left: its time, its files and its rows.
struct LeftOverJournal {
  fs::path path;
  timespec written{};
  std::vector<std::string> files;
  std::vector<std::string> ids;
};

// A journal the next open does not act on, and why: set aside (renamed, `set_aside_as`), or
// left in place when it could not be read or renamed, for the next start to try again.
struct PassedOverJournal {
  fs::path journal;
  std::optional<fs::path> set_aside_as;
  util::Error why;
};

// What the journals a crash, a kill or a quit left in the library folder note. A journal that
// was still being written is removed here (none of its rows was deleted). Reading one never
// blocks and holds no more than its entries.
struct LeftOverJournals {
  std::vector<LeftOverJournal> journals;
  std::vector<PassedOverJournal> passed_over;
};
LeftOverJournals read_left_over_journals(const fs::path& root);

// The rows of an emptied Trash still to delete, by item id, and the files of those the parts
// deleted. Their items have left the snapshot already; `Store::delete_trash_rows` deletes the
// next part, and `Store::file_removal` takes the files once every part went. The journals
// noting them are dropped by that removal.
//
// Each part rewrites every page it touches, in the table (kept in rowid order, with the text
// index's sizes and the homes' and tags' rows) and in the indexes kept in id order (the ids', the
// homes', the tags'); in either order alone a part's rows scatter over every page of the other.
// So the rows, given in rowid order, are cut into bands, about as many as each band has parts of
// the present size, and a band's rows go in id order: a part touches the pages of one band of
// rowids and of one span of ids. Each band is cut as the one before it ends, for the parts'
// size then.
class TrashRows {
 public:
  TrashRows() = default;
  TrashRows(TrashRows&& other) noexcept { *this = std::move(other); }
  TrashRows& operator=(TrashRows&& other) noexcept {
    ids_ = std::exchange(other.ids_, {});
    next_ = std::exchange(other.next_, 0);
    noted_ = std::exchange(other.noted_, {});
    files_ = std::exchange(other.files_, {});
    journals_ = std::exchange(other.journals_, {});
    reports_ = std::exchange(other.reports_, {});
    files_from_journals_ = std::exchange(other.files_from_journals_, false);
    part_rows_ = std::exchange(other.part_rows_, kRowsPerRemovalPart);
    band_end_ = std::exchange(other.band_end_, 0);
    came_back_ = std::exchange(other.came_back_, {});
    return *this;
  }

  bool done() const { return next_ >= ids_.size(); }
  // The rows not deleted yet.
  size_t left() const { return ids_.size() - next_; }
  // The ids of the next part: `kRowsPerRemovalPart` of them at first, then a `kRowParts`th of the
  // rows, or as many as the parts before it say fit in `kRowPartTime` when fewer, within the band
  // (which lies within one journal's rows).
  std::span<const std::string> next_part() const {
    const size_t band_left = band_end_ - next_;
    size_t rows = std::min(band_left, part_rows_);
    // After the first, a band's rows go in as few parts as their size allows, of one size: a
    // short part at a band's end would write nearly as many pages as a whole one.
    if (next_ > 0 && rows > 0) {
      const size_t parts = (band_left + part_rows_ - 1) / part_rows_;
      rows = (band_left + parts - 1) / parts;
    }
    return std::span<const std::string>(ids_).subspan(next_, rows);
  }
  // The journals that note these rows and their files.
  const std::vector<fs::path>& journals() const { return journals_; }
  // The items whose rows the parts so far left, as another program took them out of the Trash
  // meanwhile, and that came back into the snapshot: those that had left it.
  const std::vector<std::string>& came_back() const { return came_back_; }

 private:
  friend class Store;
  friend EmptiedTrash note_emptying(TakenTrash taken);
  // The rows one journal noted, up to `end` in `ids_`, and its time: a row trashed after it
  // stays, and so does a file changed after it.
  struct Noted {
    size_t end;
    std::optional<timespec> written;
    size_t report = kNoReport;
  };
  // The rows of an emptying noted in `journal` (none when it could not be written) at `noted_at`.
  TrashRows(std::vector<std::string> ids, std::optional<fs::path> journal,
            std::optional<timespec> noted_at);
  // The rows and files of emptyings cut short, as their journals note them, each with a report.
  explicit TrashRows(std::vector<LeftOverJournal> left);
  const Noted* next_noted() const {
    for (const Noted& noted : noted_)
      if (noted.end > next_) return &noted;
    return nullptr;
  }
  // The rows a part takes once their pace allows: a `kRowParts`th of them.
  size_t share() const;
  // The latest time a row of the next part may have been trashed at to go; none: any.
  std::optional<double> next_noted_at() const;
  // The next part went: `deleted` of its rows, naming these stored paths.
  void passed(size_t count, size_t deleted, std::vector<std::string> files);
  // The part just deleted, of `count` rows, took `took`: the next takes a `kRowParts`th of the
  // rows, or as many as fit in `kRowPartTime` at that pace when fewer. A part of less than half
  // the rows asked for (of a band's end) says nothing.
  void took(size_t count, std::chrono::steady_clock::duration took);
  // Once a band's rows went, cuts the next one, within the rows of one journal, and orders it
  // by id.
  void cut_band();

  std::vector<std::string> ids_;
  size_t next_ = 0;
  std::vector<Noted> noted_;
  std::vector<NotedFile> files_;
  std::vector<fs::path> journals_;
  std::vector<JournalReport> reports_;
  bool files_from_journals_ = false;
  size_t part_rows_ = kRowsPerRemovalPart;  // the next part's size
  size_t band_end_ = 0;                     // where the present band ends in `ids_`
  std::vector<std::string> came_back_;
};

// What emptying the Trash did: the items it took out of the snapshot and their rows, left to the
// caller to delete part by part (`Store::delete_trash_rows`); once every row went, the removal of
// the files those rows named (`Store::file_removal`), left to the caller to run off the main
// thread.
struct EmptiedTrash {
  size_t count = 0;
  TrashRows rows;
  // Why the rows and files could not be noted before the rows went: a crash, a kill or a quit
  // before the emptying ends then leaves them.
  std::optional<util::Error> unnoted;
  // Of an emptying cut short: the journals left that are not acted on, and why.
  std::vector<PassedOverJournal> passed_over;
};

// The items an emptying of the Trash took out of the snapshot (`Store::take_trash`), the moment
// it took them, their rows not noted yet. Noting them (`note_emptying`) reads the database and
// writes the journal with its sync, so it runs off the main thread; no row goes before.
class TakenTrash {
 public:
  size_t count() const { return items_.size(); }

 private:
  friend class Store;
  friend EmptiedTrash note_emptying(TakenTrash taken);
  fs::path root_;
  std::vector<records::ItemPtr> items_;
  timespec taken_at_{};
};

// Notes the rows and files of the items taken in a journal, timed as they were taken: a row
// trashed again since stays, and so does a file changed since. Their rows are ordered for the
// parts (`TrashRows`) by their rowids, read on a connection of its own; an item whose row another
// program deleted meanwhile, or every item when the rowids cannot be read, goes last.
EmptiedTrash note_emptying(TakenTrash taken);

// Decides, file by file, whether a file of a deleted row may go, and removes it. A file goes
// only when its stored path is safe, it lies inside the library's own items folder after links
// are followed (`records::real_items_folder`), no item of the snapshot uses it (names it by its
// path or its real location, or has a file that is a link resolving to it), it has not gone
// already (two deleted rows may share it), and it is a file or a link: never a folder, and never
// what a link points to. Failures are ignored: a file left is only space.
class UnusedFiles {
 public:
  explicit UnusedFiles(records::LibraryPtr library);
  enum class Fate { removed, in_use, left };
  // Removes `<root>/items/<file_path>` when it may go. `unchanged_since`: when given, a file
  // whose status changed after it (made anew under that name, say) is kept.
  Fate remove(std::string_view file_path, const std::optional<timespec>& unchanged_since);
  // Why no file of this library may go (its items folder is a link, say), else nothing.
  const std::optional<util::Error>& refused() const { return files_.refused(); }
  // The folders are looked up again for the next files: another program may change them.
  void forget_folders() { files_.forget_folders(); }

 private:
  // Whether an item of the snapshot uses the file at `entry` (its real location, the file's own
  // name kept), which resolves to `real`.
  bool in_use(const std::string& entry, const std::string& real);

  records::LibraryPtr library_;
  records::ItemFileResolver files_;
  // The real locations of the snapshot's files, and of what those that are links resolve to
  // (made by the first question).
  std::unordered_set<std::string> used_;
  bool indexed_ = false;
  std::unordered_set<std::string> gone_;  // real locations removed
};

// The removal of the files of rows deleted for good, in parts (`remove_part`) that a background
// job runs one at a time: the work of one part is bounded, so that a quit need not wait for
// the rest, which the next open takes up from the journals. The first part copies the database's
// log, which the rows' parts leave long, into the database; a later part copies what a reader
// of another connection held back, until the log is copied whole. Each part asks the database,
// on a connection of its own, which of its files a row names as the part begins: such a file
// stays, whoever wrote the row and whenever.
class FileRemoval {
 public:
  // `library`: the snapshot without the deleted rows; `journals`: those noting the files, dropped
  // at the end; `reports`: one for each journal an earlier run left, which the files point to.
  FileRemoval(records::LibraryPtr library, std::vector<NotedFile> files,
              std::vector<fs::path> journals, std::vector<JournalReport> reports = {});

  // Removes the next part of the files; the number removed. After the last part the journals
  // go as well, unless a part could not ask the database: its files stayed, and the next open
  // tries them again.
  size_t remove_part();
  bool done() const { return next_ >= files_.size() && journals_.empty(); }
  // The journals this removal drops at its end.
  const std::vector<fs::path>& journals() const { return journals_; }
  // What was done on the word of each journal an earlier run left; complete once `done`.
  const std::vector<JournalReport>& reports() const { return reports_; }

 private:
  fs::path root_;
  std::vector<NotedFile> files_;
  std::vector<fs::path> journals_;
  std::vector<JournalReport> reports_;
  size_t next_ = 0;
  std::optional<util::Error> unasked_;  // why a part's files stayed, unasked
  bool log_copied_ = false;             // whole
  UnusedFiles unused_;
};

}  // namespace store
