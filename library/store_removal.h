// The rows and files of items removed for good. The rows go part by part on the main thread
// (`TrashRows`, deleted by the Store), then the files that may go, part by part off the main
// thread, recorded in a journal in the library folder so that a crash or a kill in the middle
// leaves nothing for good. Paths are relative to `<root>/items`; a removal owns its journals,
// and the snapshot it keeps is the one left after the rows went.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <filesystem>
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

// The journal of one removal: "<root>/.velloran-removing-<id>", the files' relative paths each
// ended by a NUL byte, written whole (first as "<journal>.tmp") before the rows are deleted and
// dropped once every file is dealt with. Nothing else in the library folder starts so.
inline constexpr std::string_view kRemovalJournalPrefix = ".velloran-removing-";
inline constexpr std::string_view kRemovalJournalTemp = ".tmp";

// At most this many files go in one part of a removal: a quit waits for one part at most.
inline constexpr size_t kFilesPerRemovalPart = 1024;

// At most this many rows go in one part of an emptied Trash: one transaction, which holds the
// main thread some tens of milliseconds in a library of tens of thousands, the checkpoint of
// the database's log that a part's commit may run included.
inline constexpr size_t kRowsPerRemovalPart = 500;

// The rows of an emptied Trash still to delete, by item id, in the snapshot's order. Their items
// have left the snapshot already; `Store::delete_trash_rows` deletes the next part.
class TrashRows {
 public:
  TrashRows() = default;
  explicit TrashRows(std::vector<std::string> ids) : ids_(std::move(ids)) {}
  TrashRows(TrashRows&& other) noexcept
      : ids_(std::exchange(other.ids_, {})), next_(std::exchange(other.next_, 0)) {}
  TrashRows& operator=(TrashRows&& other) noexcept {
    ids_ = std::exchange(other.ids_, {});
    next_ = std::exchange(other.next_, 0);
    return *this;
  }

  bool done() const { return next_ >= ids_.size(); }
  // The rows not deleted yet.
  size_t left() const { return ids_.size() - next_; }
  // The ids of the next part: at most `kRowsPerRemovalPart`.
  std::span<const std::string> next_part() const {
    return std::span<const std::string>(ids_).subspan(next_, std::min(left(), kRowsPerRemovalPart));
  }

 private:
  friend class Store;
  // The next part is deleted.
  void passed(size_t count) { next_ += std::min(count, left()); }

  std::vector<std::string> ids_;
  size_t next_ = 0;
};

// Writes a new journal of these relative paths; its path.
util::Result<fs::path> write_removal_journal(const fs::path& root,
                                             const std::vector<std::string>& files);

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
// the rest, which the next open takes up from the journal (`left_over`).
class FileRemoval {
 public:
  // The files of an emptying whose rows are gone, recorded in `journal` (none when it could not
  // be written: a kill then leaves them). `library`: the snapshot without those rows.
  FileRemoval(records::LibraryPtr library, std::vector<std::string> files,
              std::optional<fs::path> journal);
  // The removals a crash or a kill cut short, found by their journals in the library folder
  // (read by the first part); nothing when there is none. Call it before this process writes a
  // journal. A journal that was still being written is removed here: its rows were not deleted.
  static std::optional<FileRemoval> left_over(records::LibraryPtr library);

  // Removes the next part of the files; the number removed. After the last part the journals
  // go as well.
  size_t remove_part();
  bool done() const { return read_ && next_ >= files_.size(); }
  // The journals this removal drops at its end.
  const std::vector<fs::path>& journals() const { return journals_; }

 private:
  struct File {
    std::string path;
    std::optional<timespec> unchanged_since;  // the time of its journal
  };
  void read_journals();

  fs::path root_;
  std::vector<fs::path> journals_;
  bool read_ = false;  // the journals' times, and for a left-over removal their files
  std::vector<File> files_;
  size_t next_ = 0;
  UnusedFiles unused_;
};

}  // namespace store
