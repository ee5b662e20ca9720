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
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/records.h"
#include "library/util/error.h"

namespace store {

namespace fs = std::filesystem;

class Store;

// The journal of one emptying: "<root>/.velloran-removing-<id>", written whole (first as
// "<journal>.tmp") before any of its rows is deleted and dropped once every file is dealt with:
// the files' relative paths each ended by a NUL byte, then an empty entry and the rows' item ids,
// each ended so too. A journal without the empty entry names files alone. Nothing else in the
// library folder starts so.
inline constexpr std::string_view kRemovalJournalPrefix = ".velloran-removing-";
inline constexpr std::string_view kRemovalJournalTemp = ".tmp";

// At most this many files go in one part of a removal: a quit waits for one part at most.
inline constexpr size_t kFilesPerRemovalPart = 1024;

// The rows of an emptied Trash go in parts, each one statement and its own transaction, which
// holds the main thread and the database's write lock. Each part writes to the database's log
// every page it touches, so the fewer the parts the less is written; the parts are sized by
// time: the first takes `kRowsPerRemovalPart` rows, each later one as many as the part before
// it deleted in `kRowPartTime`, at most twice as many as that part, and never fewer than the
// first nor more than `kMostRowsPerRemovalPart`.
inline constexpr size_t kRowsPerRemovalPart = 500;
inline constexpr std::chrono::milliseconds kRowPartTime{40};
inline constexpr size_t kMostRowsPerRemovalPart = 4000;
// After each part the database is left to others this long before the next: a write of another
// program that met the lock waits in SQLite's busy handler, which in its first tenth of a second
// looks for the lock again at most 25 ms later each time, and so finds the lock free in a gap.
inline constexpr std::chrono::milliseconds kRowPartGap{25};

// A file that may go once its row is deleted: its stored path and, when known, the time of the
// journal that noted it (a file whose status changed after it was made anew, and stays).
struct NotedFile {
  std::string path;
  std::optional<timespec> unchanged_since;
};

// Writes a new journal of these relative paths and item ids; its path.
util::Result<fs::path> write_removal_journal(const fs::path& root,
                                             const std::vector<std::string>& files,
                                             const std::vector<std::string>& ids = {});

// What the journals a crash, a kill or a quit left in the library folder note: every row and
// file of their emptyings, each file with its journal's time. A journal that was still being
// written is removed here (none of its rows was deleted).
struct LeftOverJournals {
  std::vector<fs::path> journals;
  std::vector<std::string> ids;
  std::vector<NotedFile> files;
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
    files_ = std::exchange(other.files_, {});
    journals_ = std::exchange(other.journals_, {});
    noted_at_ = std::exchange(other.noted_at_, std::nullopt);
    files_from_journals_ = std::exchange(other.files_from_journals_, false);
    part_rows_ = std::exchange(other.part_rows_, kRowsPerRemovalPart);
    band_end_ = std::exchange(other.band_end_, 0);
    return *this;
  }

  bool done() const { return next_ >= ids_.size(); }
  // The rows not deleted yet.
  size_t left() const { return ids_.size() - next_; }
  // The ids of the next part: `kRowsPerRemovalPart` of them at first, then as many as the parts
  // before it say fit in `kRowPartTime`, within the band.
  std::span<const std::string> next_part() const {
    const size_t end = std::min(band_end_, next_ + part_rows_);
    return std::span<const std::string>(ids_).subspan(next_, end - next_);
  }
  // The journals that note these rows and their files.
  const std::vector<fs::path>& journals() const { return journals_; }

 private:
  friend class Store;
  // The rows of an emptying, in rowid order, noted in `journal` (none when it could not be
  // written) at `noted_at`.
  TrashRows(std::vector<std::string> ids, std::optional<fs::path> journal,
            std::optional<timespec> noted_at)
      : ids_(std::move(ids)), noted_at_(noted_at) {
    if (journal) journals_.push_back(std::move(*journal));
    cut_band();
  }
  // The rows and files of emptyings cut short, as their journals note them.
  explicit TrashRows(LeftOverJournals left)
      : ids_(std::move(left.ids)),
        files_(std::move(left.files)),
        journals_(std::move(left.journals)),
        files_from_journals_(true) {
    cut_band();
  }
  // The part just deleted, of `count` rows, took `took`: the next takes as many rows as fit in
  // `kRowPartTime` at that pace. A part shorter than asked for (a band's last) says nothing.
  void took(size_t count, std::chrono::steady_clock::duration took);
  // The next part is deleted, and with it the rows naming these stored paths.
  void passed(size_t count, std::vector<std::string> files) {
    next_ += std::min(count, left());
    cut_band();
    if (files_from_journals_) return;  // noted already, each with its journal's time
    for (std::string& file : files) files_.push_back({std::move(file), noted_at_});
  }
  // Once a band's rows went, cuts the next one and orders it by id.
  void cut_band();

  std::vector<std::string> ids_;
  size_t next_ = 0;
  std::vector<NotedFile> files_;
  std::vector<fs::path> journals_;
  std::optional<timespec> noted_at_;
  bool files_from_journals_ = false;
  size_t part_rows_ = kRowsPerRemovalPart;  // the next part's size
  size_t band_end_ = 0;                     // where the present band ends in `ids_`
};

// Decides, file by file, whether a file of a deleted row may go, and removes it. A file goes
// only when its stored path is safe, it lies inside `<root>/items` after links are followed,
// no item of the snapshot names it (by its path, or by its real location), it has not gone
// already (two deleted rows may share it), and it is a file or a link: never a folder, and
// never what a link points to. Failures are ignored: a file left is only space.
class UnusedFiles {
 public:
  explicit UnusedFiles(records::LibraryPtr library);
  // Removes `<root>/items/<file_path>` when it may go. `unchanged_since`: when given, a file
  // whose status changed after it (made anew under that name, say) is kept. True when removed.
  bool remove(std::string_view file_path, const std::optional<timespec>& unchanged_since);

 private:
  // Whether an item of the snapshot names this file.
  bool in_use(const fs::path& path, const std::string& lexical, const std::string& real);

  records::LibraryPtr library_;
  // The snapshot's items with a file, by the file's name (made by the first question).
  std::unordered_multimap<std::string, const records::Item*> named_;
  bool indexed_ = false;
  std::unordered_map<std::string, std::string> real_of_named_;  // asked once each
  std::unordered_set<std::string> gone_;                        // real locations removed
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
  // at the end.
  FileRemoval(records::LibraryPtr library, std::vector<NotedFile> files,
              std::vector<fs::path> journals);

  // Removes the next part of the files; the number removed. After the last part the journals
  // go as well, unless a part could not ask the database: its files stayed, and the next open
  // tries them again.
  size_t remove_part();
  bool done() const { return next_ >= files_.size() && journals_.empty(); }
  // The journals this removal drops at its end.
  const std::vector<fs::path>& journals() const { return journals_; }

 private:
  fs::path root_;
  std::vector<NotedFile> files_;
  std::vector<fs::path> journals_;
  size_t next_ = 0;
  bool unasked_ = false;     // a part's files stayed, unasked
  bool log_copied_ = false;  // whole
  UnusedFiles unused_;
};

}  // namespace store
