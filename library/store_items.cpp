// The Store's item writes: inserting, editing, trashing and deleting items, and the
// results of background work (readings, captions, embeddings, palettes, link details).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/ingest.h"
#include "library/store.h"
#include "library/store_internal.h"
#include "library/util/clock.h"
#include "library/util/file_offsets.h"
#include "library/util/unicode.h"

namespace store {

using internal::exec;
using internal::in_transaction;
using internal::rerun;

namespace {

// Image embeddings held in memory have exactly this many values.
constexpr size_t kEmbeddingDim = records::kEmbeddingSize;

// The palette as a compact JSON array of strings; nothing for an empty palette.
std::optional<std::string> colors_text(const std::vector<std::string>& colors) {
  if (colors.empty()) return std::nullopt;
  nlohmann::json array = colors;
  return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The text trimmed of white space; nothing when only white space is left.
std::optional<std::string> trimmed_or_null(const std::string& text) {
  std::string trimmed = util::unicode::trim(text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// 32-bit floats, little-endian, one after another.
std::vector<uint8_t> embedding_blob(const std::vector<float>& vector) {
  std::vector<uint8_t> blob;
  blob.reserve(vector.size() * 4);
  for (float value : vector) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<uint8_t>(bits >> shift));
  }
  return blob;
}

// Turns the copying of the database's log into the database (the checkpoint that a commit runs
// once the log is long) off while it lives, and back to what it was.
class NoAutoCheckpoint {
 public:
  explicit NoAutoCheckpoint(util::sql::Connection& db) : db_(db) {
    auto stmt = db_.prepare("PRAGMA wal_autocheckpoint");
    if (!stmt.ok()) return;
    auto row = stmt->step();
    if (row.ok() && *row) previous_ = static_cast<int>(stmt->column_int(0));
    if (previous_ > 0) sqlite3_wal_autocheckpoint(db_.handle(), 0);
  }
  ~NoAutoCheckpoint() {
    if (previous_ > 0) sqlite3_wal_autocheckpoint(db_.handle(), previous_);
  }
  NoAutoCheckpoint(const NoAutoCheckpoint&) = delete;
  NoAutoCheckpoint& operator=(const NoAutoCheckpoint&) = delete;

 private:
  util::sql::Connection& db_;
  int previous_ = 0;
};

// The ids as a JSON array, the list a statement reads through json_each.
std::string id_list(std::span<const std::string> ids) {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& id : ids) list.push_back(id);
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whether the database has a row of any of these items.
Result<bool> any_row(util::sql::Connection& db, std::span<const std::string> ids) {
  VL_ASSIGN_OR_RETURN(auto stmt, db.prepare("SELECT 1 FROM item WHERE id IN (SELECT value FROM "
                                            "json_each(?1)) LIMIT 1"));
  VL_TRY(stmt.bind(1, id_list(ids)));
  return stmt.step();
}

// Writes one flag over many items: one statement per id, all in one transaction.
template <typename Value>
Status update_each(util::sql::Connection& db, std::string_view sql,
                   const std::vector<std::string>& ids, const Value& value, double modified) {
  return in_transaction(db, [&]() -> Status {
    VL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
    for (const auto& id : ids) VL_TRY(rerun(stmt, value, modified, id));
    return {};
  });
}

}  // namespace

Result<bool> Store::has_live_content(std::string_view hash) {
  VL_ASSIGN_OR_RETURN(auto stmt, db_.prepare("SELECT 1 FROM item WHERE fileHash = ?1 AND "
                                             "deletedAt IS NULL LIMIT 1"));
  VL_TRY(stmt.bind(1, hash));
  return stmt.step();
}

Status Store::insert_item(const records::NewItem& item,
                          const std::optional<std::string>& collection) {
  const records::Library& lib = *library_;
  std::optional<std::string> home;
  if (collection) {
    const records::Collection* target = lib.collection(*collection);
    if (target && target->live()) home = target->id;
  }
  if (!home) {
    if (const records::Collection* inbox = lib.inbox()) home = inbox->id;
  }

  std::optional<std::string> colors = colors_text(item.colors);
  std::optional<double> enriched_at;
  if (item.enriched) enriched_at = item.addedAt;
  VL_TRY(in_transaction(db_, [&]() -> Status {
    VL_TRY(exec(db_,
                "INSERT INTO item (id, kind, title, note, sourceURL, filePath, fileHash, fileSize, "
                "width, height, createdAt, addedAt, modifiedAt, favourite, colors, enrichedAt, "
                "viaURL, remoteURL, openCount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                "?11, ?12, ?12, 0, ?13, ?14, ?15, ?16, 0)",
                item.id, item.kind.word(), item.title, item.note, item.sourceURL, item.filePath,
                item.fileHash, item.fileSize, item.width, item.height, item.createdAt, item.addedAt,
                colors, enriched_at, item.viaURL, item.remoteURL));
    if (!home) return {};
    return exec(db_,
                "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES (?1, ?2, ?3)",
                item.id, *home, item.addedAt);
  }));

  auto entry = std::make_shared<records::Item>();
  entry->id = item.id;
  entry->kind = item.kind;
  entry->title = item.title;
  entry->display_title = records::display_title(item.title, item.sourceURL, item.filePath);
  entry->note = item.note;
  entry->sourceURL = item.sourceURL;
  entry->filePath = item.filePath;
  if (item.filePath) entry->path = records::item_path(root_, *item.filePath);
  entry->fileHash = item.fileHash;
  entry->fileSize = item.fileSize;
  entry->width = item.width;
  entry->height = item.height;
  entry->created = records::DateTime::from_seconds(item.createdAt);
  entry->added = records::DateTime::from_seconds(item.addedAt);
  entry->colors = item.colors;
  entry->enriched = item.enriched;
  entry->viaURL = item.viaURL;
  entry->remoteURL = item.remoteURL;

  records::Library& mut = library_mut();
  mut.insert_in_added_order(std::move(entry));
  if (home) mut.set_home(item.id, *home);
  return {};
}

Status Store::set_title(std::string_view id, const std::string& title) {
  std::optional<std::string> value = trimmed_or_null(title);
  VL_TRY(exec(db_, "UPDATE item SET title = ?1, modifiedAt = ?2 WHERE id = ?3", value,
              util::now_seconds(), id));
  if (!library_->item(id)) return {};
  records::Item* item = library_mut().item_mut(id);
  item->display_title = records::display_title(value, item->sourceURL, item->filePath);
  item->title = std::move(value);
  return {};
}

Status Store::set_note(std::string_view id, const std::string& note) {
  return write_note(id, trimmed_or_null(note));
}

Status Store::set_typed_note(std::string_view id, const std::string& note) {
  return write_note(id, note.empty() ? std::nullopt : std::optional<std::string>(note));
}

Status Store::write_note(std::string_view id, std::optional<std::string> note) {
  VL_TRY(exec(db_, "UPDATE item SET note = ?1, modifiedAt = ?2 WHERE id = ?3", note,
              util::now_seconds(), id));
  if (!library_->item(id)) return {};
  library_mut().item_mut(id)->note = std::move(note);
  return {};
}

Status Store::set_favourite(const std::vector<std::string>& ids, bool on) {
  double now = util::now_seconds();
  VL_TRY(update_each(db_, "UPDATE item SET favourite = ?1, modifiedAt = ?2 WHERE id = ?3", ids, on,
                     now));
  for (const auto& id : ids)
    if (library_->item(id)) library_mut().item_mut(id)->favourite = on;
  return {};
}

Status Store::set_hidden(const std::vector<std::string>& ids, bool on) {
  std::optional<double> hidden;
  if (on) hidden = util::now_seconds();
  double now = util::now_seconds();
  VL_TRY(update_each(db_, "UPDATE item SET hiddenAt = ?1, modifiedAt = ?2 WHERE id = ?3", ids,
                     hidden, now));
  for (const auto& id : ids)
    if (library_->item(id)) library_mut().item_mut(id)->hiddenAt = hidden;
  return {};
}

Status Store::set_trashed(const std::vector<std::string>& ids, bool on) {
  std::optional<double> deleted;
  if (on) deleted = util::now_seconds();
  double now = util::now_seconds();
  VL_TRY(update_each(db_, "UPDATE item SET deletedAt = ?1, modifiedAt = ?2 WHERE id = ?3", ids,
                     deleted, now));
  for (const auto& id : ids)
    if (library_->item(id)) library_mut().item_mut(id)->deletedAt = deleted;
  return {};
}

TakenTrash Store::take_trash() {
  TakenTrash taken;
  taken.root_ = root_;
  ::clock_gettime(CLOCK_REALTIME, &taken.taken_at_);
  if (std::all_of(library_->items().begin(), library_->items().end(),
                  [](const records::ItemPtr& item) { return item->live(); }))
    return taken;
  taken.items_ = library_mut().remove_trashed();
  rows_going_.reserve(rows_going_.size() + taken.items_.size());
  for (const records::ItemPtr& item : taken.items_) rows_going_.insert(item->id);
  return taken;
}

Result<EmptiedTrash> Store::empty_trash() {
  return note_emptying(take_trash());
}

std::optional<EmptiedTrash> Store::left_over_emptying() {
  LeftOverJournals left = read_left_over_journals(root_);
  if (left.journals.empty() && left.passed_over.empty()) return std::nullopt;
  // Their rows in the Trash since their journal was noted leave the snapshot now; one another
  // program restored meanwhile stays, even when trashed again since.
  std::unordered_set<std::string> gone;
  for (const LeftOverJournal& journal : left.journals) {
    const double noted = static_cast<double>(journal.written.tv_sec) +
                         static_cast<double>(journal.written.tv_nsec) / 1e9;
    for (const std::string& id : journal.ids) {
      const records::Item* item = library_->item(id);
      if (item && item->deletedAt && *item->deletedAt <= noted) gone.insert(id);
    }
  }
  EmptiedTrash emptied;
  emptied.count = gone.size();
  if (!gone.empty()) library_mut().remove_items(gone);
  rows_going_.merge(gone);
  emptied.rows = TrashRows(std::move(left.journals));
  emptied.passed_over = std::move(left.passed_over);
  return emptied;
}

Status Store::delete_trash_rows(TrashRows& rows) {
  // The part's whole hold of the thread sizes the next.
  const auto start = std::chrono::steady_clock::now();
  const std::span<const std::string> part = rows.next_part();
  if (part.empty()) return {};
  const std::string ids = id_list(part);
  // The rows this part deletes and their files, and no other: a row another program took out of
  // the Trash meanwhile stays, and so does its file.
  std::unordered_set<std::string> deleted;
  std::vector<std::string> files;
  {
    // One statement, its own transaction: in a transaction of several SQLite would keep a
    // journal of the statement (the pages it changes, as they were) to take it back alone.
    // The log is copied into the database once, by the removal of the files after the last
    // part (off the main thread), rather than by the commits of several parts, each copy
    // writing again most pages of the parts before it.
    NoAutoCheckpoint no_checkpoint(db_);
    VL_ASSIGN_OR_RETURN(auto stmt, db_.prepare("DELETE FROM item WHERE id IN (SELECT value FROM "
                                               "json_each(?1)) AND deletedAt IS NOT NULL AND "
                                               "(?2 IS NULL OR deletedAt <= ?2) "
                                               "RETURNING id, filePath"));
    VL_TRY(stmt.bind(1, ids));
    VL_TRY(stmt.bind(2, rows.next_noted_at()));
    while (true) {
      VL_ASSIGN_OR_RETURN(bool row, stmt.step());
      if (!row) break;
      deleted.insert(stmt.column_text(0));
      if (auto file = stmt.column_opt_text(1)) files.push_back(std::move(*file));
    }
  }

  // Only the items whose rows went leave the snapshot. One whose row stayed and that left the
  // snapshot as the Trash was emptied comes back, unless another program deleted its row too.
  std::unordered_set<std::string> gone;
  std::vector<std::string> stayed;
  for (const std::string& id : part) {
    rows_going_.erase(id);
    const bool shown = library_->item(id) != nullptr;
    if (deleted.contains(id)) {
      if (shown) gone.insert(id);
    } else if (!shown) {
      stayed.push_back(id);
    }
  }
  if (!gone.empty()) library_mut().remove_items(gone);
  rows.took(part.size(), std::chrono::steady_clock::now() - start);
  rows.passed(part.size(), deleted.size(), std::move(files));
  // The rows are deleted: what follows only reads, and failing, leaves the items that came back
  // to the next reading of the library.
  if (stayed.empty()) return {};
  Result<bool> still_there = any_row(db_, stayed);
  if (!still_there.ok() || !*still_there || !reload().ok()) return {};
  for (std::string& id : stayed)
    if (library_->item(id)) rows.came_back_.push_back(std::move(id));
  return {};
}

Status Store::keep_trash_rows(std::vector<TrashRows> emptyings) {
  bool kept = false;
  for (const TrashRows& rows : emptyings) {
    for (const std::string& id : std::span<const std::string>(rows.ids_).subspan(rows.next_))
      if (rows_going_.erase(id) > 0) kept = true;
  }
  if (!kept) return {};
  return reload();
}

FileRemoval Store::file_removal(TrashRows rows) const {
  return FileRemoval(library_, std::move(rows.files_), std::move(rows.journals_),
                     std::move(rows.reports_));
}

Status Store::record_open(std::string_view id) {
  double now = util::now_seconds();
  VL_TRY(exec(db_, "UPDATE item SET openCount = openCount + 1, lastOpenedAt = ?1 WHERE id = ?2",
              now, id));
  if (!library_->item(id)) return {};
  records::Item* item = library_mut().item_mut(id);
  item->openCount += 1;
  item->lastOpenedAt = now;
  return {};
}

Status Store::set_caption(std::string_view id, const std::string& caption) {
  if (!library_->item(id)) return {};
  VL_TRY(exec(db_, "UPDATE item SET aiCaption = ?1 WHERE id = ?2", caption, id));
  library_mut().item_mut(id)->aiCaption = caption;
  return {};
}

Status Store::set_reading(std::string_view id, const std::string& text,
                          const std::vector<std::string>& labels) {
  if (!library_->item(id)) return {};
  VL_TRY(exec(db_, "UPDATE item SET ocrText = ?1 WHERE id = ?2", text, id));
  library_mut().item_mut(id)->ocrText = text;
  return add_ai_tags(id, labels);
}

Status Store::set_embedding(std::string_view id, const std::vector<float>& vector) {
  if (!library_->item(id)) return {};
  std::vector<uint8_t> blob = embedding_blob(vector);
  VL_ASSIGN_OR_RETURN(auto stmt, db_.prepare("INSERT OR REPLACE INTO embedding (itemId, kind, dim, "
                                             "vector, sentAt) VALUES (?1, 'clip-image', ?2, ?3, "
                                             "NULL)"));
  VL_TRY(stmt.bind(1, id));
  VL_TRY(stmt.bind(2, static_cast<int64_t>(vector.size())));
  VL_TRY(stmt.bind_blob(3, blob.data(), blob.size()));
  VL_TRY(stmt.run());
  // Memory holds only vectors of the model's size, as a fresh load would.
  if (vector.size() == kEmbeddingDim) {
    library_mut().embeddings_mut().set(
        id, std::span<const float, kEmbeddingDim>(vector.data(), kEmbeddingDim));
  } else if (library_->embeddings().contains(id)) {
    library_mut().embeddings_mut().erase(id);
  }
  return {};
}

Status Store::set_colors(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& palettes) {
  std::vector<const std::pair<std::string, std::vector<std::string>>*> kept;
  std::unordered_set<std::string> seen;
  for (const auto& pair : palettes) {
    if (pair.second.empty()) continue;
    const records::Item* item = library_->item(pair.first);
    // A palette already stored is never replaced, not even by an earlier pair of this call.
    if (!item || !item->colors.empty() || !seen.insert(pair.first).second) continue;
    kept.push_back(&pair);
  }
  if (kept.empty()) return {};

  VL_TRY(in_transaction(db_, [&]() -> Status {
    VL_ASSIGN_OR_RETURN(auto stmt, db_.prepare("UPDATE item SET colors = ?1 WHERE id = ?2"));
    for (const auto* pair : kept) VL_TRY(rerun(stmt, colors_text(pair->second), pair->first));
    return {};
  }));

  records::Library& mut = library_mut();
  for (const auto* pair : kept) mut.item_mut(pair->first)->colors = pair->second;
  return {};
}

Status Store::apply_link_update(std::string_view id, const records::LinkUpdate& update) {
  const records::Item* current = library_->item(id);
  if (!current) return {};

  // A fetched title is taken only when it is plausible itself, and only in place of a
  // missing or implausible stored one.
  std::optional<std::string> title;
  if (update.title) {
    std::optional<std::string> fetched = ingest::plausible_title(*update.title);
    bool keep_stored = current->title && ingest::plausible_title(*current->title).has_value();
    if (fetched && !keep_stored) title = std::move(fetched);
  }

  double now = util::now_seconds();
  std::optional<double> width, height;
  if (update.width) width = *update.width;
  if (update.height) height = *update.height;
  VL_TRY(exec(db_,
              "UPDATE item SET title = COALESCE(?2, title), filePath = COALESCE(?3, filePath), "
              "fileHash = COALESCE(?4, fileHash), fileSize = COALESCE(?5, fileSize), width = "
              "COALESCE(?6, width), height = COALESCE(?7, height), remoteURL = COALESCE(?8, "
              "remoteURL), enrichedAt = ?9, modifiedAt = ?9 WHERE id = ?1",
              id, title, update.filePath, update.fileHash, update.fileSize, width, height,
              update.remoteURL, now));

  records::Item* item = library_mut().item_mut(id);
  if (title) {
    item->title = title;
    item->display_title = *title;
  }
  if (update.filePath) {
    item->filePath = update.filePath;
    item->path = records::item_path(root_, *update.filePath);
  }
  if (update.fileHash) item->fileHash = update.fileHash;
  if (update.fileSize) item->fileSize = update.fileSize;
  if (update.width) item->width = update.width;
  if (update.height) item->height = update.height;
  if (update.remoteURL) item->remoteURL = update.remoteURL;
  item->enriched = true;
  return {};
}

void Store::discard_unused_file(std::string_view file_path) const {
  UnusedFiles(library_).remove(file_path, std::nullopt);
}

void Store::record_favicon(std::string_view domain) {
  if (library_->favicons().contains(domain)) return;
  library_mut().favicons_mut().set(std::string(domain), true);
}

Status Store::set_canvas_positions(
    std::string_view board,
    const std::vector<std::pair<std::string, records::CanvasPos>>& positions) {
  VL_TRY(in_transaction(db_, [&]() -> Status {
    VL_ASSIGN_OR_RETURN(
        auto stmt,
        db_.prepare("INSERT INTO canvasPosition (itemId, collectionKey, x, y, scale, z) VALUES "
                    "(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(itemId, collectionKey) DO UPDATE SET "
                    "x = excluded.x, y = excluded.y, scale = excluded.scale, z = excluded.z"));
    for (const auto& [item, pos] : positions)
      VL_TRY(rerun(stmt, item, board, static_cast<double>(pos.x), static_cast<double>(pos.y),
                   static_cast<double>(pos.scale), pos.z));
    return {};
  }));

  records::Board& positions_of_board = library_mut().canvas_mut().mut(std::string(board));
  for (const auto& [item, pos] : positions) positions_of_board.set(item, pos);
  return {};
}

}  // namespace store
