// The rows and files of items removed for good. The rows go part by part on the main thread
// (`TrashRows`, deleted by the Store), then the files of the rows that went, part by part off the
// main thread, recorded in a journal in the library folder so that a crash, a kill or a quit in
// the middle leaves nothing for good: the next open takes the emptying up where it stopped.
// Paths are relative to `<root>/items`; a removal owns its journals, and the snapshot it keeps
// is the one left after the rows went.
#pragma once

#include <sys/types.h>

#include <algorithm>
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

// At most this many rows go in one part of an emptied Trash: one transaction, which holds the
// main thread some tens of milliseconds in a library of tens of thousands, the checkpoint of
// the database's log that a part's commit may run included.
inline constexpr size_t kRowsPerRemovalPart = 500;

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
    came_back_ = std::exchange(other.came_back_, {});
    return *this;
  }

  bool done() const { return next_ >= ids_.size(); }
  // The rows not deleted yet.
  size_t left() const { return ids_.size() - next_; }
  // The ids of the next part: at most `kRowsPerRemovalPart`.
  std::span<const std::string> next_part() const {
    return std::span<const std::string>(ids_).subspan(next_, std::min(left(), kRowsPerRemovalPart));
  }
  // The journals that note these rows and their files.
  const std::vector<fs::path>& journals() const { return journals_; }
  // The items whose rows the parts so far left, as another program took them out of the Trash
  // meanwhile, and that came back into the snapshot: those that had left it.
  const std::vector<std::string>& came_back() const { return came_back_; }

 private:
  friend class Store;
  // The rows of an emptying noted in `journal` (none when it could not be written) at `noted_at`.
  TrashRows(std::vector<std::string> ids, std::optional<fs::path> journal,
            std::optional<timespec> noted_at)
      : ids_(std::move(ids)), noted_at_(noted_at) {
    if (journal) journals_.push_back(std::move(*journal));
  }
  // The rows and files of emptyings cut short, as their journals note them.
  explicit TrashRows(LeftOverJournals left)
      : ids_(std::move(left.ids)),
        files_(std::move(left.files)),
        journals_(std::move(left.journals)),
        files_from_journals_(true) {}
  // The next part is deleted, and with it the rows naming these stored paths.
  void passed(size_t count, std::vector<std::string> files) {
    next_ += std::min(count, left());
    if (files_from_journals_) return;  // noted already, each with its journal's time
    for (std::string& file : files) files_.push_back({std::move(file), noted_at_});
  }

  std::vector<std::string> ids_;
  size_t next_ = 0;
  std::vector<NotedFile> files_;
  std::vector<fs::path> journals_;
  std::optional<timespec> noted_at_;
  bool files_from_journals_ = false;
  std::vector<std::string> came_back_;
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
// log, which the rows' parts leave long, into the database. Each part asks the database, on a
// connection of its own, which of its files a row names as the part begins: such a file stays,
// whoever wrote the row and whenever.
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
  bool unasked_ = false;  // a part's files stayed, unasked
  bool log_copied_ = false;
  UnusedFiles unused_;
};

}  // namespace store
