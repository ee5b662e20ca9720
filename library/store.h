// The one writer of an open library: its folder, its database connection and the
// current snapshot. Every write goes to the database first, then to a private copy
// of the snapshot, which is then published.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/records.h"
#include "library/store_removal.h"
#include "library/util/error.h"
#include "library/util/sqlite.h"

namespace store {

namespace fs = std::filesystem;
using util::Result;
using util::Status;

// How long a statement waits for a lock held by another connection (another program such
// as Orlith working on the same folder) before it fails as busy (`util::sql::is_busy`).
inline constexpr std::chrono::milliseconds kBusyWait{5000};

// The undoable state of one item.
struct ItemState {
  struct TagState {
    std::string id;
    std::string source;
    std::string name;
    friend bool operator==(const TagState&, const TagState&) = default;
  };
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> note;
  bool favourite = false;
  std::optional<double> hiddenAt;
  std::optional<double> deletedAt;
  std::optional<std::string> home;
  std::vector<TagState> tags;
};

// The parts of an item's undoable state that an edit changes. An undo writes back those parts
// only: the others keep what later writes gave them (a note still being typed, say).
struct ItemParts {
  bool title = false;
  bool note = false;
  bool favourite = false;
  bool hidden = false;
  bool trash = false;
  bool home = false;
  bool tags = false;
  static constexpr ItemParts all() { return {true, true, true, true, true, true, true}; }
};

// The undo state of a set of items and collections.
struct Snapshot {
  std::vector<ItemState> items;
  std::vector<records::Collection> collections;
  // The parts of the items that restoring writes back; the collections are written whole.
  ItemParts parts = ItemParts::all();
};

// What restoring a snapshot would do to the library as it is now.
struct RestoreEffect {
  bool changes = false;  // whether it would change anything at all
  size_t gone = 0;       // its items that were removed for good since it was captured
};

// Rows a merge added to the open library.
struct MergeReport {
  uint64_t items = 0;
  uint64_t collections = 0;
  uint64_t tags = 0;
};

class Store {
 public:
  // --- Opening, creating and reloading ---
  // The store and whether the library was just created.
  static Result<std::pair<Store, bool>> open_or_create(const fs::path& root);
  static Result<Store> open(const fs::path& root);
  static Result<Store> create(const fs::path& root);
  Status reload();

  const fs::path& root() const { return root_; }
  // How long this store's statements wait for another connection's lock; `kBusyWait` when
  // opened. A write tried again while another program holds the library waits less.
  std::chrono::milliseconds busy_wait() const { return busy_wait_; }
  Status set_busy_wait(std::chrono::milliseconds wait);
  // The current snapshot; readers keep a copy of the handle as long as they like.
  const records::LibraryPtr& library() const { return library_; }

  // Whether an item not in the Trash holds this content hash (looked up by the
  // database's index, so without a pass over the snapshot).
  Result<bool> has_live_content(std::string_view hash);

  // --- Item writes ---
  Status insert_item(const records::NewItem& item, const std::optional<std::string>& collection);
  Status set_title(std::string_view id, const std::string& title);
  Status set_note(std::string_view id, const std::string& note);
  // A note still being typed, as typed: the white space at its ends is kept too, so that another
  // window typing on in it keeps it (`set_note` trims the note once it is left); an empty text
  // is none.
  Status set_typed_note(std::string_view id, const std::string& note);
  Status set_favourite(const std::vector<std::string>& ids, bool on);
  Status set_hidden(const std::vector<std::string>& ids, bool on);
  Status set_trashed(const std::vector<std::string>& ids, bool on);
  // Takes every item in the Trash out of the snapshot, their rows to be noted in a journal
  // (`note_emptying`, off the main thread) and then deleted by `delete_trash_rows`, and their
  // files removed by `file_removal`. Until their rows go, a reload or an undo leaves them out.
  TakenTrash take_trash();
  // Both at once, for a caller that may wait for the journal.
  Result<EmptiedTrash> empty_trash();
  // The emptyings a crash, a kill or a quit cut short, read from their journals: their rows
  // that stayed in the Trash since their journal was noted leave the snapshot, to be deleted as
  // an emptying's are; nothing when no journal is left. Call it before this process empties the
  // Trash.
  std::optional<EmptiedTrash> left_over_emptying();
  // Deletes the next part of an emptied Trash's rows (`TrashRows::next_part`) in one
  // transaction: those in the Trash since their journal was noted only, so that an item another
  // program restored meanwhile stays, and its file with it, even when trashed again; the time it
  // took sizes the part after it. Only the items whose rows went leave the snapshot; one whose
  // row stayed and that had left it comes back as the database holds it
  // (`TrashRows::came_back`). On a failure nothing is deleted and the part stays next.
  Status delete_trash_rows(TrashRows& rows);
  // Gives up emptyings of the Trash whose rows could not all be deleted: the items of the rows
  // still there come back into the snapshot as the database holds them, those in the Trash
  // among them. Their journals stay, so that the next open takes the emptyings up again.
  Status keep_trash_rows(std::vector<TrashRows> emptyings);
  // The removal of the files of an emptied Trash's deleted rows; call it once they all went.
  FileRemoval file_removal(TrashRows rows) const;
  Status record_open(std::string_view id);
  Status set_caption(std::string_view id, const std::string& caption);
  Status set_reading(std::string_view id, const std::string& text,
                     const std::vector<std::string>& labels);
  Status set_embedding(std::string_view id, const std::vector<float>& vector);
  Status set_colors(const std::vector<std::pair<std::string, std::vector<std::string>>>& palettes);
  Status apply_link_update(std::string_view id, const records::LinkUpdate& update);
  // Removes the file `<root>/items/<file_path>` when no item of the snapshot uses it; a
  // path leading outside the items folder, even through a link, is never touched.
  void discard_unused_file(std::string_view file_path) const;
  // Notes in the snapshot that the domain's icon file is now stored (enrich::store_favicon);
  // the file itself is the record, so there is nothing to write to the database.
  void record_favicon(std::string_view domain);
  Status set_canvas_positions(
      std::string_view board,
      const std::vector<std::pair<std::string, records::CanvasPos>>& positions);

  // --- Collections and tags ---
  Result<std::string> create_collection(const std::string& name,
                                        const std::optional<std::string>& parent);
  Status rename_collection(std::string_view id, const std::string& name);
  Status move_collection(std::string_view id, const std::optional<std::string>& parent);
  Status set_collection_pinned(std::string_view id, bool pinned);
  Status delete_collection(std::string_view id);
  Status move_to_collection(const std::vector<std::string>& ids, std::string_view collection);
  Result<std::optional<std::string>> add_tag(std::string_view item_id, const std::string& name);
  Status remove_tag(std::string_view item_id, std::string_view tag_id);
  Status add_ai_tags(std::string_view item_id, const std::vector<std::string>& names);
  Result<std::string> ensure_tag(const std::string& name);

  // --- Mirror file ---
  Status write_mirror();

  // --- Undo ---
  Snapshot capture(const std::vector<std::string>& item_ids,
                   const std::vector<std::string>& collection_ids,
                   ItemParts parts = ItemParts::all()) const;
  // Writes the snapshot's collections, and its items' captured parts over their current ones.
  Status restore(const Snapshot& snapshot);
  // What `restore` would do now, read from the current snapshot alone.
  RestoreEffect restore_effect(const Snapshot& snapshot) const;

  // --- Orlith merge ---
  // `renamed_files`: their stored paths whose files the copy put under new names
  // (orlith::CopyReport::renamed); the merged items point at the new names.
  Result<MergeReport> merge_orlith(
      const fs::path& other_root,
      const std::vector<std::pair<std::string, std::string>>& renamed_files = {});

  Store(Store&&) noexcept = default;
  Store& operator=(Store&&) noexcept = default;

 private:
  // Tests that set up rows or snapshots no public write makes (tests/library/support).
  friend class StoreTestAccess;

  // Exclusive access to the snapshot, copied first when someone else holds it.
  records::Library& library_mut();
  Store(fs::path root, util::sql::Connection db, records::LibraryPtr library)
      : root_(std::move(root)), db_(std::move(db)), library_(std::move(library)) {}
  Status ensure_inbox();
  // Writes an item's note, none for NULL.
  Status write_note(std::string_view id, std::optional<std::string> note);

  fs::path root_;
  util::sql::Connection db_;
  records::LibraryPtr library_;
  std::chrono::milliseconds busy_wait_ = kBusyWait;
  // The ids of emptied items whose rows are not deleted yet: a reload or an undo leaves them out.
  std::unordered_set<std::string> rows_going_;
};

// Why a library could not be opened or created, in the terms a person is told.
enum class OpenProblem {
  ReadOnlyDisk,    // the folder is on a disk mounted read-only
  ReadOnlyFolder,  // the folder or its database may not be written
  InUse,           // another program holds the database's lock
  NotALibrary,     // the database file is no library, or is damaged
  Other,
};
struct OpenFailure {
  OpenProblem problem = OpenProblem::Other;
  // The error of the attempt; for a folder that cannot be written, under a first message
  // that says so ("the folder is on a read-only disk").
  util::Error error;
};
// Sorts out an error of `Store::open_or_create(root)`. The folder itself is looked at as
// well, as a read-only disk surfaces as several different SQLite and system errors.
OpenFailure explain_open_failure(const fs::path& root, util::Error error);

// Puts a new item into the snapshot's list before the first item added at the same
// moment or earlier, keeping the list newest first.
inline void insert_in_added_order(records::Library& library, records::ItemPtr item) {
  library.insert_in_added_order(std::move(item));
}
// Drops the items with these ids from the snapshot's list, homes, tag links,
// canvas boards and embeddings.
inline void remove_from_library(records::Library& library,
                                const std::unordered_set<std::string>& ids) {
  library.remove_items(ids);
}

}  // namespace store
