// Look-ups in a library snapshot and the changes the Store makes to its private copy.
#include <algorithm>
#include <atomic>
#include <unordered_set>

#include <fmt/format.h>

#include "library/records.h"
#include "library/util/unicode.h"

namespace records {

// --- Look-ups -------------------------------------------------------------------

const Item* Library::item(std::string_view id) const {
  // The pointer is borrowed and holds only while some handle keeps the item alive. entry() returns
  // such a handle for callers that need the item longer.
  const ItemPtr* found = index_.find(id);
  return found ? found->get() : nullptr;
}

ItemPtr Library::entry(std::string_view id) const {
  const ItemPtr* found = index_.find(id);
  return found ? *found : nullptr;
}

std::optional<fs::path> Library::favicon(std::string_view domain) const {
  if (!favicons_.contains(domain)) return std::nullopt;
  return root_ / "favicons" / fmt::format("{}.png", domain);
}

std::optional<std::string> Library::home_id(std::string_view item_id) const {
  const CollectionRef* home = homes_.find(item_id);
  if (!home) return std::nullopt;
  return **home;
}

const Collection* Library::home_of(std::string_view item_id) const {
  const CollectionRef* home = homes_.find(item_id);
  return home ? collection(**home) : nullptr;
}

// Does not ask live(), so trashed collections are found too. The pointer leads into collections_,
// so it must not be kept across a change to that list.
const Collection* Library::collection(std::string_view id) const {
  for (const auto& c : collections_)
    if (c.id == id) return &c;
  return nullptr;
}

const Collection* Library::inbox() const {
  for (const auto& c : collections_)
    if (c.isInbox && c.live()) return &c;
  return nullptr;
}

const Tag* Library::tag(std::string_view id) const {
  for (const auto& t : tags_)
    if (t.id == id) return &t;
  return nullptr;
}

const std::vector<TagLink>* Library::links_of(std::string_view item_id) const {
  return links_.find(item_id);
}

const Board* Library::board(std::string_view key) const {
  return canvas_.find(key);
}

Embedding Library::embedding(std::string_view item_id) const {
  return embeddings_.get(item_id);
}

std::vector<std::string> Library::subtree(std::string_view collection_id) const {
  std::vector<std::string> ids{std::string(collection_id)};
  // Views of the argument and of the collection list, which stay put while `ids` grows.
  std::unordered_set<std::string_view> seen{collection_id};
  // `ids` is both the result and the queue: children found for one id are appended and visited in
  // turn, so the size is read afresh each time. `seen` makes the walk end even when parents form a
  // loop.
  for (size_t i = 0; i < ids.size(); ++i) {
    // A copy, because push_back below can move the strings of `ids`.
    const std::string parent = ids[i];
    for (const auto& c : collections_) {
      if (c.parentId && *c.parentId == parent && !seen.contains(c.id)) {
        seen.insert(c.id);
        ids.push_back(c.id);
      }
    }
  }
  return ids;
}

std::vector<const Collection*> Library::children(std::optional<std::string_view> parent) const {
  struct Entry {
    const Collection* collection;
    std::string lower_name;
  };
  std::vector<Entry> entries;
  for (const auto& c : collections_) {
    if (!c.live() || c.isInbox) continue;
    const bool same_parent =
        parent ? (c.parentId && *c.parentId == *parent) : !c.parentId.has_value();
    if (same_parent) entries.push_back({&c, util::unicode::to_lower(c.name)});
  }
  // Any pinned entry precedes any unpinned one: pinned with sortIndex 9 comes before unpinned with
  // 0. Only whether it is pinned counts, not when. Entries equal in all three keys keep the order
  // of collections_.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const bool a_pinned = a.collection->pinnedAt.has_value();
    const bool b_pinned = b.collection->pinnedAt.has_value();
    if (a_pinned != b_pinned) return a_pinned;
    if (a.collection->sortIndex != b.collection->sortIndex)
      return a.collection->sortIndex < b.collection->sortIndex;
    return a.lower_name < b.lower_name;  // byte order; a prefix comes first
  });
  std::vector<const Collection*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.collection);
  return out;
}

bool same_tag_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && util::unicode::ascii_lower(a) == util::unicode::ascii_lower(b);
}

std::vector<Tag> Library::tags_for(std::string_view item_id) const {
  std::vector<Tag> out;
  const std::vector<TagLink>* item_links = links_.find(item_id);
  if (!item_links) return out;
  // A link whose tag is not in the list is skipped, so the result can be shorter than the item's
  // links.
  for (const auto& link : *item_links)
    if (const Tag* t = tag(link.tagId)) out.push_back(*t);
  return out;
}

std::vector<const Collection*> Library::ancestors(std::string_view collection_id) const {
  constexpr size_t kMaxDepth = 65;
  std::vector<const Collection*> chain;
  const Collection* current = collection(collection_id);
  // The limit ends the walk when parents form a loop: two collections naming each other would give
  // 65 entries. Parents are gathered nearest first, so the reverse below puts the outermost one
  // first; the starting collection is not included.
  while (current && current->parentId && chain.size() < kMaxDepth) {
    const Collection* parent = collection(*current->parentId);
    if (!parent) break;
    chain.push_back(parent);
    current = parent;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::unordered_set<std::string> Library::known_hashes() const {
  std::unordered_set<std::string> hashes;
  hashes.reserve(items_.size());
  for (const ItemPtr& item : items_)
    if (item->fileHash && item->live()) hashes.insert(*item->fileHash);
  return hashes;
}

bool Library::has_live_hash(std::string_view hash) const {
  for (const ItemPtr& item : items_)
    if (item->fileHash && *item->fileHash == hash && item->live()) return true;
  return false;
}

// The views point into the items' own hash texts, so they must not outlive those items;
// known_hashes() returns copies instead. Two live items with the same hash give two entries.
std::vector<std::string_view> Library::sorted_live_hashes() const {
  std::vector<std::string_view> hashes;
  hashes.reserve(items_.size());
  for (const ItemPtr& item : items_)
    if (item->fileHash && item->live()) hashes.push_back(*item->fileHash);
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

// --- Changes ----------------------------------------------------------------------

size_t Library::position_of(const Item& target) const {
  // The list is newest first: find the run of items added at the same moment,
  // then the item itself within it.
  size_t i = items_.partition_point([&](const ItemPtr& p) { return p->added > target.added; });
  // Compares addresses, so target must be the very object the list holds. With dates 9, 7, 7, 5
  // and the second 7 as target, the search above stops at 1 and this loop returns 2.
  for (; i < items_.size() && items_[i]->added == target.added; ++i)
    if (items_[i].get() == &target) return i;
  // Out of order (a stored date that could not be read sorts by its stored value).
  size_t pos = 0;
  for (const ItemPtr& p : items_) {
    if (p.get() == &target) return pos;
    ++pos;
  }
  return items_.size();
}

Item* Library::item_mut(std::string_view id) {
  const ItemPtr* found = index_.find(id);
  if (!found) return nullptr;
  const size_t pos = position_of(**found);
  if (pos == items_.size()) return nullptr;
  // With the list chunk owned, the handle counts twice (this list and the index)
  // unless another snapshot or a reader also holds the item.
  ItemPtr& slot = items_.mut(pos);
  // The count must be read after mut(): a list chunk shared between snapshots holds one handle for
  // all of them, so two snapshots could otherwise look like one. Once the chunk is owned, each
  // snapshot's list adds its own handle.
  if (slot.use_count() == 2) {
    // use_count() gives no ordering by itself. The fence makes sure that a thread which has just
    // dropped its handle finished reading the item before it is written here.
    std::atomic_thread_fence(std::memory_order_acquire);
    return const_cast<Item*>(slot.get());
  }
  auto copy = std::make_shared<Item>(*slot);
  // The list and the index must hold the same new object, or item() would show the old values and
  // position_of() would not find the item by address. The other holders keep the original
  // unchanged.
  slot = copy;
  index_.set(copy);
  return copy.get();
}

void Library::insert_in_added_order(ItemPtr item) {
  const DateTime added = item->added;
  // Stops at the first item that is not newer, so the new item goes ahead of those added at the
  // same moment: 7 put into 9, 7, 5 lands at position 1.
  const size_t pos = items_.partition_point([&](const ItemPtr& p) { return p->added > added; });
  index_.set(item);
  items_.insert(pos, std::move(item));
}

void Library::remove_items(const std::unordered_set<std::string>& ids) {
  if (ids.empty()) return;
  items_.remove_if([&](const ItemPtr& p) { return ids.contains(p->id); });
  forget(ids);
}

std::vector<ItemPtr> Library::remove_trashed() {
  std::vector<ItemPtr> trashed;
  for (const ItemPtr& item : items_)
    if (!item->live()) trashed.push_back(item);
  if (trashed.empty()) return trashed;
  items_.remove_if([](const ItemPtr& p) { return !p->live(); });
  // Views into the items held by `trashed`, whose handles keep the ids readable after items_ has
  // let go of them.
  std::vector<std::string_view> ids;
  ids.reserve(trashed.size());
  for (const ItemPtr& item : trashed) ids.push_back(item->id);
  forget(ids);
  return trashed;
}

template <typename Ids>
void Library::forget(const Ids& ids) {
  for (const auto& id : ids) {
    index_.erase(id);
    homes_.erase(id);
    links_.erase(id);
    embeddings_.erase(id);
  }
  // The keys are noted first so that canvas_ is not changed during its own walk, and find_mut() is
  // called only for boards that hold one of the ids. The return in the lambda ends the check of
  // one board, so its key is noted once.
  std::vector<std::string> boards;
  canvas_.for_each([&](const std::string& key, const Board& board) {
    for (const auto& id : ids)
      if (board.contains(id)) {
        boards.push_back(key);
        return;
      }
  });
  for (const auto& key : boards) {
    Board* board = canvas_.find_mut(key);
    for (const auto& id : ids) board->erase(id);
  }
}

// Items of one collection share a single id string: the first use of an id stores it in home_ids_,
// and later calls return that same handle.
CollectionRef Library::collection_ref(std::string_view collection_id) {
  // Newest first: a run of writes usually names the collection used last.
  for (auto it = home_ids_.rbegin(); it != home_ids_.rend(); ++it)
    if (**it == collection_id) return *it;
  home_ids_.push_back(std::make_shared<const std::string>(collection_id));
  return home_ids_.back();
}

void Library::set_home(std::string_view item_id, std::string_view collection_id) {
  homes_.set(item_id, collection_ref(collection_id));
}

void Library::reindex() {
  // item_mut() relies on the index holding one handle per item, so the old handles go before
  // items_ is indexed afresh.
  index_.clear();
  index_.reserve(items_.size());
  for (const ItemPtr& item : items_) index_.set(item);
}

}  // namespace records
