// Undo by state: capturing the undoable state of items and collections, and writing
// it back over the current one.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/store.h"
#include "library/store_internal.h"
#include "library/util/clock.h"

namespace store {

using internal::in_transaction;
using internal::rerun;

namespace {

ItemState item_state(const records::Library& lib, const records::Item& item) {
  ItemState state;
  state.id = item.id;
  state.title = item.title;
  state.note = item.note;
  state.favourite = item.favourite;
  state.hiddenAt = item.hiddenAt;
  state.deletedAt = item.deletedAt;
  state.home = lib.home_id(item.id);
  if (const auto* links = lib.links_of(item.id)) {
    for (const auto& link : *links) {
      if (const records::Tag* tag = lib.tag(link.tagId)) {
        state.tags.push_back({tag->id, link.source, tag->name});
      }
    }
  }
  return state;
}

// What restoring writes for one item: the captured value of each part the step's edit changed,
// the current value of the others.
ItemState written_state(const ItemState& captured, ItemState current, const ItemParts& parts) {
  if (parts.title) current.title = captured.title;
  if (parts.note) current.note = captured.note;
  if (parts.favourite) current.favourite = captured.favourite;
  if (parts.hidden) current.hiddenAt = captured.hiddenAt;
  if (parts.trash) current.deletedAt = captured.deletedAt;
  if (parts.home) current.home = captured.home;
  if (parts.tags) current.tags = captured.tags;
  return current;
}

// Whether restoring links the same tags in the same order: it links them by name, so a tag made
// again under another id since is the same tag.
bool same_tags(const std::vector<ItemState::TagState>& a,
               const std::vector<ItemState::TagState>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.source == y.source && records::same_tag_name(x.name, y.name);
  });
}

// Whether writing `written` over an item whose state is `current` leaves it as it is.
bool same_state(const records::Library& lib, ItemState written, const ItemState& current) {
  if (written.home && !lib.collection(*written.home)) written.home.reset();  // no row to go to
  return written.title == current.title && written.note == current.note &&
         written.favourite == current.favourite && written.hiddenAt == current.hiddenAt &&
         written.deletedAt == current.deletedAt && written.home == current.home &&
         same_tags(written.tags, current.tags);
}

// Whether writing a captured collection over the current one leaves it as it is (its time of
// change aside).
bool same_collection(const records::Collection& captured, const records::Collection& current) {
  return captured.name == current.name && captured.parentId == current.parentId &&
         captured.pinnedAt == current.pinnedAt && captured.deletedAt == current.deletedAt &&
         captured.sortIndex == current.sortIndex;
}

// The prepared statements of one restore, run once per captured row.
struct RestoreStatements {
  util::sql::Statement collection;
  util::sql::Statement exists;
  util::sql::Statement item;
  util::sql::Statement unhome;
  util::sql::Statement home;
  util::sql::Statement untag;
  util::sql::Statement tag;
  util::sql::Statement link;

  static Result<RestoreStatements> prepare(util::sql::Connection& db) {
    RestoreStatements s;
    VL_ASSIGN_OR_RETURN(
        s.collection, db.prepare("UPDATE collection SET name = ?2, parentId = ?3, pinnedAt = ?4, "
                                 "deletedAt = ?5, sortIndex = ?6, modifiedAt = ?7 WHERE id = ?1"));
    VL_ASSIGN_OR_RETURN(s.exists, db.prepare("SELECT id FROM item WHERE id = ?1"));
    VL_ASSIGN_OR_RETURN(s.item,
                        db.prepare("UPDATE item SET title = ?2, note = ?3, favourite = ?4, "
                                   "hiddenAt = ?5, deletedAt = ?6, modifiedAt = ?7 WHERE id = ?1"));
    VL_ASSIGN_OR_RETURN(s.unhome, db.prepare("DELETE FROM itemCollection WHERE itemId = ?1"));
    VL_ASSIGN_OR_RETURN(s.home, db.prepare("INSERT INTO itemCollection (itemId, collectionId, "
                                           "addedAt) SELECT ?1, id, ?3 FROM collection WHERE id = "
                                           "?2"));
    VL_ASSIGN_OR_RETURN(
        s.untag, db.prepare("DELETE FROM itemTag WHERE itemId = ?1 AND status = 'accepted'"));
    VL_ASSIGN_OR_RETURN(s.tag, db.prepare("INSERT OR IGNORE INTO tag (id, name) VALUES (?1, ?2)"));
    VL_ASSIGN_OR_RETURN(
        s.link, db.prepare("INSERT OR REPLACE INTO itemTag (itemId, tagId, source, status, "
                           "addedAt) SELECT ?1, id, ?3, 'accepted', ?4 FROM tag WHERE name = ?2 "
                           "COLLATE NOCASE"));
    return s;
  }
};

Result<bool> item_exists(util::sql::Statement& exists, const std::string& id) {
  VL_TRY(exists.reset());
  VL_TRY(exists.bind(1, id));
  return exists.step();
}

Status restore_item(RestoreStatements& s, const ItemState& state, double now) {
  VL_ASSIGN_OR_RETURN(bool exists, item_exists(s.exists, state.id));
  if (!exists) return {};  // emptied from the Trash since the capture
  VL_TRY(rerun(s.item, state.id, state.title, state.note, state.favourite, state.hiddenAt,
               state.deletedAt, now));
  VL_TRY(rerun(s.unhome, state.id));
  if (state.home) VL_TRY(rerun(s.home, state.id, *state.home, now));
  VL_TRY(rerun(s.untag, state.id));
  for (const auto& tag : state.tags) {
    VL_TRY(rerun(s.tag, tag.id, tag.name));
    VL_TRY(rerun(s.link, state.id, tag.name, tag.source, now));
  }
  return {};
}

}  // namespace

Snapshot Store::capture(const std::vector<std::string>& item_ids,
                        const std::vector<std::string>& collection_ids, ItemParts parts) const {
  const records::Library& lib = *library_;
  Snapshot snapshot;
  snapshot.parts = parts;
  for (const auto& id : item_ids) {
    if (const records::Item* item = lib.item(id)) snapshot.items.push_back(item_state(lib, *item));
  }
  std::unordered_set<std::string> taken;
  for (const auto& id : collection_ids) {
    for (const auto& member : lib.subtree(id)) {
      const records::Collection* c = lib.collection(member);
      if (c && taken.insert(member).second) snapshot.collections.push_back(*c);
    }
  }
  return snapshot;
}

Status Store::restore(const Snapshot& snapshot) {
  double now = util::now_seconds();
  const records::LibraryPtr lib = library_;  // the current state, as written in the database
  VL_TRY(in_transaction(db_, [&]() -> Status {
    VL_ASSIGN_OR_RETURN(auto s, RestoreStatements::prepare(db_));
    for (const auto& c : snapshot.collections) {
      VL_TRY(
          rerun(s.collection, c.id, c.name, c.parentId, c.pinnedAt, c.deletedAt, c.sortIndex, now));
    }
    for (const auto& state : snapshot.items) {
      if (rows_going_.contains(state.id)) continue;  // emptied from the Trash since the capture
      const records::Item* item = lib->item(state.id);
      VL_TRY(restore_item(
          s, item ? written_state(state, item_state(*lib, *item), snapshot.parts) : state, now));
    }
    return {};
  }));
  VL_TRY(reload());
  return write_mirror();
}

RestoreEffect Store::restore_effect(const Snapshot& snapshot) const {
  const records::Library& lib = *library_;
  RestoreEffect effect;
  for (const auto& c : snapshot.collections) {
    const records::Collection* current = lib.collection(c.id);
    if (current && !same_collection(c, *current)) effect.changes = true;
  }
  for (const auto& state : snapshot.items) {
    const records::Item* item = lib.item(state.id);
    if (!item) {
      ++effect.gone;
      continue;
    }
    ItemState current = item_state(lib, *item);
    if (!same_state(lib, written_state(state, current, snapshot.parts), current)) {
      effect.changes = true;
    }
  }
  return effect;
}

}  // namespace store
