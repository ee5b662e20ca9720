// The Store's writes of the library's organisation: collections, item homes and tags.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/ingest.h"
#include "library/store.h"
#include "library/store_internal.h"
#include "library/util/clock.h"
#include "library/util/unicode.h"

namespace store {

using internal::exec;
using internal::in_transaction;
using internal::rerun;

namespace {

constexpr std::string_view kNoSuchCollection = "no such collection";

// Position of the first collection with this id in the snapshot's list, deleted ones included.
std::optional<size_t> position_of(const records::Library& lib, std::string_view id) {
  // The result is an index rather than a pointer so that callers can look up through library_
  // first and then use it again on collections_mut(), once the database write has succeeded.
  const auto& all = lib.collections();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].id == id) return i;
  return std::nullopt;
}

// True when the snapshot holds a live collection with this id that is not the Inbox.
bool usable_parent(const records::Library& lib, std::string_view id) {
  const records::Collection* c = lib.collection(id);
  // An unknown id gives a null pointer and so counts as unusable, the same as a deleted collection
  // or the Inbox.
  return c && c->live() && !c->isInbox;
}

// Writes every changeable field of one collection row.

// Sorts tags by their lower-case names, keeping the order of equal names.
void sort_tags(std::vector<records::Tag>& tags) {
  std::vector<std::pair<std::string, records::Tag>> keyed;
  keyed.reserve(tags.size());
  // The name is lowered into a temporary before the pair is built, so moving the tag in the same
  // call does not empty the name first. Each name is lowered once here instead of at every
  // comparison of the sort.
  for (auto& tag : tags) keyed.emplace_back(util::unicode::to_lower(tag.name), std::move(tag));
  // Only the lowered key is compared, so "b", "A", "a" becomes "A", "a", "b": the two equal keys
  // stay in the order they came in.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  tags.clear();
  for (auto& [key, tag] : keyed) tags.push_back(std::move(tag));
}

}  // namespace

// Adds a collection after its siblings and returns its new id. The row goes into the database
// first, and the snapshot and then the mirror follow only when that succeeds, so a failed insert
// leaves the snapshot as it was. The other writes of collections keep the same order.
Result<std::string> Store::create_collection(const std::string& name,
                                             const std::optional<std::string>& parent) {
  const records::Library& lib = *library_;
  std::string clean = util::unicode::trim(name);
  if (clean.empty()) clean = "Untitled Collection";
  std::optional<std::string> parent_id;
  // A parent that is unknown, deleted or the Inbox is dropped without an error, and the collection
  // is made at the top level. move_collection refuses such a parent instead.
  if (parent && usable_parent(lib, *parent)) parent_id = parent;

  int64_t sort_index = 0;
  auto siblings = lib.children(parent_id ? std::optional<std::string_view>(*parent_id)
                                         : std::optional<std::string_view>());
  if (!siblings.empty()) {
    auto largest = std::max_element(siblings.begin(), siblings.end(),
                                    [](auto* a, auto* b) { return a->sortIndex < b->sortIndex; });
    // One past the largest index, not the number of siblings, since indexes may have gaps:
    // siblings at 0, 1 and 4 give 5, where a count would give 3. With no siblings the index stays
    // 0.
    sort_index = (*largest)->sortIndex + 1;
  }

  records::Collection c;
  c.id = ingest::new_id();
  c.parentId = parent_id;
  c.name = std::move(clean);
  c.sortIndex = sort_index;
  c.createdAt = c.modifiedAt = util::now_seconds();
  VL_TRY(exec(db_,
              "INSERT INTO collection (id, parentId, name, sortIndex, isInbox, createdAt, "
              "modifiedAt) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?5)",
              c.id, c.parentId, c.name, c.sortIndex, c.createdAt));

  // The id is copied before c is moved into the list, because it is still needed as the result.
  std::string id = c.id;
  library_mut().collections_mut().push_back(std::move(c));
  VL_TRY(write_mirror());
  return id;
}

Status Store::rename_collection(std::string_view id, const std::string& name) {
  std::string clean = util::unicode::trim(name);
  // A blank name leaves the old one in place and counts as success. This comes before the lookup,
  // so a blank name with an unknown id is no error either.
  if (clean.empty()) return {};
  auto pos = position_of(*library_, id);
  if (!pos) return util::Error(std::string(kNoSuchCollection));

  // The change is made on a copy, and the snapshot's entry is replaced only after the UPDATE has
  // succeeded.
  records::Collection changed = library_->collections()[*pos];
  changed.name = std::move(clean);
  changed.modifiedAt = util::now_seconds();
  // Each change writes its own columns alone: the rest of the row is the database's, which
  // another program may have changed since (deleted the collection, say).
  VL_TRY(exec(db_, "UPDATE collection SET name = ?2, modifiedAt = ?3 WHERE id = ?1", changed.id,
              changed.name, changed.modifiedAt));
  library_mut().collections_mut()[*pos] = std::move(changed);
  return write_mirror();
}

// Puts a collection under another parent, or at the top level when no parent is given. Its
// sortIndex stays as it was among its former siblings.
Status Store::move_collection(std::string_view id, const std::optional<std::string>& parent) {
  const records::Library& lib = *library_;
  auto pos = position_of(lib, id);
  if (!pos) return util::Error(std::string(kNoSuchCollection));
  if (parent) {
    // A collection must not end up below itself. If A holds B, moving A under B finds B in A's
    // subtree and is refused; without this the two would be each other's ancestors and neither
    // would be reachable from the top level.
    auto below = lib.subtree(id);
    if (std::find(below.begin(), below.end(), *parent) != below.end())
      return util::Error("That Would Make a Loop");
    if (!usable_parent(lib, *parent)) return util::Error(std::string(kNoSuchCollection));
  }

  records::Collection changed = lib.collections()[*pos];
  changed.parentId = parent;
  changed.modifiedAt = util::now_seconds();
  VL_TRY(exec(db_, "UPDATE collection SET parentId = ?2, modifiedAt = ?3 WHERE id = ?1",
              changed.id, changed.parentId, changed.modifiedAt));
  library_mut().collections_mut()[*pos] = std::move(changed);
  return write_mirror();
}

Status Store::set_collection_pinned(std::string_view id, bool pinned) {
  auto pos = position_of(*library_, id);
  if (!pos) return util::Error(std::string(kNoSuchCollection));

  records::Collection changed = library_->collections()[*pos];
  // The pin is stored as the time it was set, so pinning a pinned collection again renews that
  // time, and unpinning writes NULL.
  changed.pinnedAt = pinned ? std::optional<double>(util::now_seconds()) : std::nullopt;
  changed.modifiedAt = util::now_seconds();
  VL_TRY(exec(db_, "UPDATE collection SET pinnedAt = ?2, modifiedAt = ?3 WHERE id = ?1",
              changed.id, changed.pinnedAt, changed.modifiedAt));
  library_mut().collections_mut()[*pos] = std::move(changed);
  return write_mirror();
}

// Marks a collection and those below it as deleted, keeping their rows, and gives their items the
// Inbox as home. Without an Inbox there is nowhere for the items to go, so nothing is done.
Status Store::delete_collection(std::string_view id) {
  const records::Library& lib = *library_;
  const records::Collection* inbox = lib.inbox();
  if (!inbox) return util::Error("no inbox");
  // The id is copied out because it is used again after library_mut() has been called and the
  // collections have been changed.
  std::string inbox_id = inbox->id;
  std::vector<std::string> doomed = lib.subtree(id);
  if (std::find(doomed.begin(), doomed.end(), inbox_id) != doomed.end())
    return util::Error("the Inbox cannot be deleted");

  // A set, because it is asked once for every item's home and again for every collection in the
  // snapshot.
  std::unordered_set<std::string> doomed_set(doomed.begin(), doomed.end());
  std::vector<std::string> moved;
  lib.homes().for_each([&](std::string_view item, const records::CollectionRef& home) {
    if (doomed_set.contains(*home)) moved.emplace_back(item);
  });
  // Sorting by id makes the order of the updates independent of the order in which the homes are
  // visited.
  std::sort(moved.begin(), moved.end());

  double now = util::now_seconds();
  // Both sets of updates share one transaction, so a failure part-way cannot leave items in a
  // deleted collection or empty a collection that stays. The snapshot is changed only after the
  // commit.
  VL_TRY(in_transaction(db_, [&]() -> Status {
    VL_ASSIGN_OR_RETURN(auto mark, db_.prepare("UPDATE collection SET deletedAt = ?1, "
                                               "modifiedAt = ?1 WHERE id = ?2"));
    for (const auto& c : doomed) VL_TRY(rerun(mark, now, c));
    VL_ASSIGN_OR_RETURN(auto move, db_.prepare("UPDATE itemCollection SET collectionId = ?1, "
                                               "addedAt = ?2 WHERE itemId = ?3"));
    for (const auto& item : moved) VL_TRY(rerun(move, inbox_id, now, item));
    return {};
  }));

  records::Library& mut = library_mut();
  for (auto& c : mut.collections_mut()) {
    if (!doomed_set.contains(c.id)) continue;
    // The same `now` as in the rows, so that the snapshot and the database agree on the time.
    c.deletedAt = now;
    c.modifiedAt = now;
  }
  for (const auto& item : moved) mut.set_home(item, inbox_id);
  return write_mirror();
}

Status Store::move_to_collection(const std::vector<std::string>& ids, std::string_view collection) {
  const records::Collection* target = library_->collection(collection);
  // The Inbox is accepted here, unlike in usable_parent: it can be the home of items but not the
  // parent of a collection.
  if (!target || !target->live()) return util::Error(std::string(kNoSuchCollection));
  std::string target_id = target->id;

  double now = util::now_seconds();
  VL_TRY(in_transaction(db_, [&]() -> Status {
    VL_ASSIGN_OR_RETURN(auto remove, db_.prepare("DELETE FROM itemCollection WHERE itemId = ?1"));
    VL_ASSIGN_OR_RETURN(auto insert, db_.prepare("INSERT INTO itemCollection (itemId, "
                                                 "collectionId, addedAt) VALUES (?1, ?2, ?3)"));
    for (const auto& id : ids) {
      // Deleting before inserting serves items with and without a home row alike, where an UPDATE
      // would miss those without one. An id listed twice still ends with a single row, as its
      // second turn removes what the first inserted.
      VL_TRY(rerun(remove, id));
      VL_TRY(rerun(insert, id, target_id, now));
    }
    return {};
  }));

  records::Library& mut = library_mut();
  for (const auto& id : ids) mut.set_home(id, target_id);
  return {};
}

// Returns the id of the tag with this name, creating the tag if needed. It neither trims the name
// nor writes the mirror; add_tag and add_ai_tags trim before calling it and write the mirror after
// their own changes.
Result<std::string> Store::ensure_tag(const std::string& name) {
  for (const auto& tag : library_->tags())
    if (records::same_tag_name(tag.name, name)) return tag.id;

  // The schema ignores this insert when the name exists in another case.
  VL_TRY(exec(db_, "INSERT INTO tag (id, name) VALUES (?1, ?2)", ingest::new_id(), name));
  // The id is read back because the one just generated is not in the table if the insert was
  // ignored. If the snapshot lacks "Travel" but the table holds "travel", this finds the id of the
  // existing row.
  VL_ASSIGN_OR_RETURN(auto stmt, db_.prepare("SELECT id FROM tag WHERE name = ?1 COLLATE NOCASE"));
  VL_TRY(stmt.bind(1, name));
  VL_ASSIGN_OR_RETURN(bool found, stmt.step());
  if (!found) return util::Error("tag " + name + " was not stored");
  std::string id = stmt.column_text(0);

  if (!library_->tag(id)) {
    auto& tags = library_mut().tags_mut();
    tags.push_back(records::Tag{id, name});
    sort_tags(tags);
  }
  return id;
}

Result<std::optional<std::string>> Store::add_tag(std::string_view item_id,
                                                  const std::string& name) {
  std::string clean = util::unicode::trim(name);
  // A blank name or an unknown item gives an empty optional, which is a success with nothing
  // added, not an error.
  if (clean.empty() || !library_->item(item_id)) return std::optional<std::string>();
  VL_ASSIGN_OR_RETURN(std::string tag_id, ensure_tag(clean));

  // An existing link is left untouched, so a tag that came from "ai" keeps that source when the
  // user adds it too.
  if (const auto* links = library_->links_of(item_id)) {
    for (const auto& link : *links)
      if (link.tagId == tag_id) return std::optional<std::string>(tag_id);
  }
  // REPLACE lets the user's choice win over a row that remove_tag left as 'rejected': such a link
  // is gone from the snapshot, so the loop above does not find it.
  VL_TRY(exec(db_,
              "INSERT OR REPLACE INTO itemTag (itemId, tagId, source, status, addedAt) VALUES "
              "(?1, ?2, ?3, 'accepted', ?4)",
              item_id, tag_id, "user", util::now_seconds()));
  library_mut().links_mut().mut(item_id).push_back(records::TagLink{tag_id, "user"});
  VL_TRY(write_mirror());
  return std::optional<std::string>(tag_id);
}

// Links the suggested names to the item as "ai" tags. IGNORE, where add_tag has REPLACE, leaves an
// existing row alone, so a suggestion the user removed earlier stays rejected and a user's own
// link keeps its source.
Status Store::add_ai_tags(std::string_view item_id, const std::vector<std::string>& names) {
  bool added = false;
  for (const auto& name : names) {
    std::string clean = util::unicode::trim(name);
    if (clean.empty()) continue;
    VL_ASSIGN_OR_RETURN(std::string tag_id, ensure_tag(clean));
    VL_TRY(exec(db_,
                "INSERT OR IGNORE INTO itemTag (itemId, tagId, source, status, addedAt) VALUES "
                "(?1, ?2, ?3, 'accepted', ?4)",
                item_id, tag_id, "ai", util::now_seconds()));
    // Zero changes means that the row was already there, accepted or rejected, so the snapshot
    // must not gain a link. The count belongs to the latest write on the connection and has to be
    // read before another one runs.
    if (db_.changes() != 1) continue;
    library_mut().links_mut().mut(item_id).push_back(records::TagLink{tag_id, "ai"});
    added = true;
  }
  if (added) return write_mirror();
  return {};
}

Status Store::remove_tag(std::string_view item_id, std::string_view tag_id) {
  const auto* links = library_->links_of(item_id);
  if (!links) return {};
  auto link = std::find_if(links->begin(), links->end(),
                           [&](const records::TagLink& l) { return l.tagId == tag_id; });
  if (link == links->end()) return {};
  bool from_ai = link->source == "ai";

  bool tag_deleted = false;
  VL_TRY(in_transaction(db_, [&]() -> Status {
    // An AI link is kept as 'rejected' so that add_ai_tags cannot bring it back, while a user's
    // link is simply deleted.
    if (from_ai) {
      VL_TRY(exec(db_, "UPDATE itemTag SET status = 'rejected' WHERE itemId = ?1 AND tagId = ?2",
                  item_id, tag_id));
    } else {
      VL_TRY(exec(db_, "DELETE FROM itemTag WHERE itemId = ?1 AND tagId = ?2", item_id, tag_id));
    }
    // The tag itself goes once no itemTag row names it. Rejected rows count as well, so removing
    // an AI link keeps its tag, while removing the last user link of a tag without other rows
    // deletes it.
    VL_TRY(exec(db_,
                "DELETE FROM tag WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM itemTag WHERE tagId "
                "= ?1)",
                tag_id));
    // Read straight after the DELETE, as a later write would overwrite the count. It tells the
    // snapshot update below whether to drop the tag too.
    tag_deleted = db_.changes() > 0;
    return {};
  }));

  records::Library& mut = library_mut();
  std::string key(item_id);
  auto* list = mut.links_mut().find_mut(key);
  std::erase_if(*list, [&](const records::TagLink& l) { return l.tagId == tag_id; });
  // An item whose last link went loses its entry altogether, rather than keeping an empty list.
  if (list->empty()) mut.links_mut().erase(key);
  if (tag_deleted) {
    std::erase_if(mut.tags_mut(), [&](const records::Tag& t) { return t.id == tag_id; });
  }
  return write_mirror();
}

}  // namespace store
