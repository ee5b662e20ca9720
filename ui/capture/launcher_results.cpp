/*
 * Builds the launcher's four lists from a library snapshot, the downloads and the meaning hits,
 * and flattens them into rows. There are two ways in: `results` scores each shown item afresh
 * through `score_item`, while `ResultsMemo::results` takes its matches from an index and reuses
 * what it remembers of the snapshot. Both pass through the same helpers for ranking, merging,
 * collections and downloads. With a query, word matches fill the lists first and meaning hits take
 * the places left; without one, recency and open counts decide.
 */
#include "ui/capture/launcher_results.h"

#include <algorithm>
#include <compare>

#include "library/util/unicode.h"

namespace launcher {

namespace {

// Stricter than the collection counts, which go by `live()` and so include hidden items.
bool shown(const records::Item& item) {
  return !item.deletedAt && !item.hiddenAt;
}
bool is_link(const records::Item& item) {
  return item.kind == records::ItemKind::Link;
}

// An item in the running for a list, with its keys: score (highest first), recency (most
// recent first), then its place in the library.
struct Ranked {
  float score = 0;
  double recency = 0;
  size_t position = 0;
  // Points into the library's own item list, so the snapshot must outlive the ranking; `best`
  // copies the pointer out.
  const records::ItemPtr* item = nullptr;
};

// `strong_order` is total over floating-point values, NaN included, so the sorts get a consistent
// order whatever the keys hold. `c > 0` puts the larger key first, while the position runs
// upwards.
bool ranks_before(const Ranked& a, const Ranked& b) {
  if (auto c = std::strong_order(a.score, b.score); c != 0) return c > 0;
  if (auto c = std::strong_order(a.recency, b.recency); c != 0) return c > 0;
  return a.position < b.position;
}

// The first `limit` by rank, as a stable sort would give them.
std::vector<records::ItemPtr> best(std::vector<Ranked>& ranked, size_t limit) {
  // Only the first `n` entries end up in order, and the rest of `ranked` is left in no particular
  // one. `partial_sort` is not stable itself; the position key in `ranks_before` settles the ties.
  const size_t n = std::min(limit, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n),
                    ranked.end(), ranks_before);
  std::vector<records::ItemPtr> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(*ranked[i].item);
  return out;
}

// Meaning hits fill what the word matches left, each in its own list, without repeats.
void merge_hits(const records::Library& library, std::span<const intel::Hit> hits,
                LauncherResults& out) {
  for (const intel::Hit& hit : hits) {
    records::ItemPtr item = library.entry(hit.first);
    if (!item || !shown(*item)) continue;
    std::vector<records::ItemPtr>& list = is_link(*item) ? out.links : out.items;
    const size_t limit = is_link(*item) ? kMaxLinks : kMaxItems;
    // A full list skips the hit instead of ending the loop, since a later hit may belong to the
    // other list. With four word-matched things and three new hits on things, the first two hits
    // are added and the third is dropped at the limit of six.
    if (list.size() >= limit) continue;
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&](const records::ItemPtr& p) { return p->id == item->id; });
    if (!listed) list.push_back(std::move(item));
  }
}

// Without a query: things by recency, bookmarks by how often they were opened.
void recent_lists(const records::Library& library, LauncherResults& out) {
  std::vector<Ranked> things, links;
  const auto& items = library.items();
  for (size_t i = 0; i < items.size(); ++i) {
    const records::Item& item = *items[i];
    if (!shown(item)) continue;
    if (is_link(item)) {
      links.push_back({static_cast<float>(item.openCount), recency(item), i, &items[i]});
    } else {
      things.push_back({0, recency(item), i, &items[i]});
    }
  }
  // Open counts compare exactly as integers; a float key would merge large counts.
  auto by_opens = [](const Ranked& a, const Ranked& b) {
    // As floats, 16,777,216 and 16,777,217 opens would be equal; as integers the second ranks
    // first.
    const int64_t oa = (*a.item)->openCount, ob = (*b.item)->openCount;
    if (oa != ob) return oa > ob;
    // Equal zero scores leave recency and then position to decide. The item pointers stay null,
    // which `ranks_before` never reads.
    return ranks_before({0, a.recency, a.position}, {0, b.recency, b.position});
  };
  out.items = best(things, kMaxItems);
  const size_t n = std::min(kMaxLinks, links.size());
  std::partial_sort(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(n), links.end(),
                    by_opens);
  for (size_t i = 0; i < n; ++i) out.links.push_back(*links[i].item);
}

// Word matches, split into things and bookmarks, best first.
template <typename Matches>
void word_lists(const records::Library& library, const Matches& for_each_match,
                LauncherResults& out) {
  std::vector<Ranked> things, links;
  const auto& items = library.items();
  for_each_match([&](size_t position, float score) {
    const records::Item& item = *items[position];
    // The memo passes its index matches on unfiltered, so trashed and hidden items are dropped
    // here.
    if (!shown(item)) return;
    (is_link(item) ? links : things).push_back({score, recency(item), position, &items[position]});
  });
  out.items = best(things, kMaxItems);
  out.links = best(links, kMaxLinks);
}

// Walks every home in the library for one collection, which is why the memo keeps the counts. A
// home entry without a collection, or whose item is not found, adds nothing.
uint64_t count_homed(const records::Library& library, std::string_view collection_id) {
  uint64_t n = 0;
  library.homes().for_each([&](std::string_view item_id, const records::CollectionRef& home) {
    if (!home || *home != collection_id) return;
    const records::Item* item = library.item(item_id);
    if (item && item->live()) ++n;
  });
  return n;
}

// The live collections but the Inbox whose names match: pinned first, then the latest
// modified; `count(id)` gives each one's item count.
template <typename Count>
std::vector<LauncherCollection> collections_for(const records::Library& library,
                                                const std::optional<search::Query>& query,
                                                const Count& count) {
  std::vector<const records::Collection*> kept;
  for (const records::Collection& c : library.collections()) {
    if (!c.live() || c.isInbox) continue;
    if (query && !search::name_matches(c.name, *query)) continue;
    kept.push_back(&c);
  }
  // Among pinned collections it is the modification time that decides, not the time of pinning.
  // The stable sort keeps the library's order for equal times.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const records::Collection* a, const records::Collection* b) {
                     if (a->pinnedAt.has_value() != b->pinnedAt.has_value())
                       return a->pinnedAt.has_value();
                     return std::strong_order(a->modifiedAt, b->modifiedAt) > 0;
                   });
  // The cut comes before the counting, so `count` runs for no more than four collections.
  if (kept.size() > kMaxCollections) kept.resize(kMaxCollections);
  std::vector<LauncherCollection> out;
  for (const records::Collection* c : kept) out.push_back({c->id, c->name, count(c->id)});
  return out;
}

std::vector<downloads::Download> downloads_for(std::span<const downloads::Download> list,
                                               const std::optional<search::Query>& query) {
  const size_t limit = query ? kMaxDownloadsQuery : kMaxDownloadsRecent;
  std::vector<downloads::Download> out;
  for (const downloads::Download& d : list) {
    // Keeps the order given and stops at the limit, so the newest matches win only if the list
    // comes newest first.
    if (out.size() >= limit) break;
    if (query && !search::name_matches(d.name, *query)) continue;
    out.push_back(d);
  }
  return out;
}

// The trimmed query, prepared; nothing when it is empty.
std::optional<search::Query> prepared(std::string_view raw) {
  // A query of nothing but white space counts as no query and leads to the recent lists.
  const std::string trimmed = util::unicode::trim(raw);
  if (trimmed.empty()) return std::nullopt;
  return search::Query(trimmed);
}

}  // namespace

double recency(const records::Item& item) {
  const double added = static_cast<double>(item.added.secs);
  // An item added at 1000 and opened at 1500 gives 1500; one opened at 900 gives 1000.
  if (!item.lastOpenedAt) return added;
  return std::strong_order(*item.lastOpenedAt, added) > 0 ? *item.lastOpenedAt : added;
}

// The query is passed on as it is, so trimming is up to the caller, as `results` does.
std::optional<std::pair<float, records::ItemPtr>> score_item(const records::ItemPtr& item,
                                                             const records::Library& library,
                                                             std::string_view query) {
  std::vector<std::string> names;
  for (const records::Tag& tag : library.tags_for(item->id)) names.push_back(tag.name);
  const std::optional<float> score = search::score(*item, names, query);
  if (!score) return std::nullopt;
  return std::pair{*score, item};
}

LauncherResults results(const records::Library& library,
                        std::span<const downloads::Download> downloads, std::string_view query,
                        std::span<const intel::Hit> hits) {
  LauncherResults out;
  const std::optional<search::Query> prepared_query = prepared(query);
  if (prepared_query) {
    const std::string trimmed = util::unicode::trim(query);
    word_lists(library, [&](const auto& take) {
      const auto& items = library.items();
      for (size_t i = 0; i < items.size(); ++i) {
        if (!shown(*items[i])) continue;
        if (auto scored = score_item(items[i], library, trimmed)) take(i, scored->first);
      }
    }, out);
    // Has to follow `word_lists`, which assigns both lists and would overwrite hits merged
    // earlier.
    merge_hits(library, hits, out);
  } else {
    recent_lists(library, out);
  }
  out.collections = collections_for(library, prepared_query,
                                    [&](const std::string& id) { return count_homed(library, id); });
  out.downloads = downloads_for(downloads, prepared_query);
  return out;
}

std::vector<LauncherRow> rows(const LauncherResults& results) {
  std::vector<LauncherRow> out;
  out.reserve(results.items.size() + results.links.size() + results.collections.size() +
              results.downloads.size());
  for (const auto& item : results.items) out.push_back({LauncherRow::Item{item}});
  for (const auto& link : results.links) out.push_back({LauncherRow::Link{link}});
  for (const auto& c : results.collections) out.push_back({c});
  for (const auto& d : results.downloads) out.push_back({d});
  return out;
}

// A snapshot is told by its pointer, not its content. Everything derived from the old one is
// renewed or dropped together here; a new remembered value that depends on the library must be
// reset here too.
void ResultsMemo::follow(const records::LibraryPtr& library) {
  if (library == library_) return;
  library_ = library;
  index_.assign(*library);
  recent_.reset();
  counts_.clear();
  have_last_ = false;
}

// The reference returned is to `last_`, so its content changes with the next call that computes a
// new answer.
const LauncherResults& ResultsMemo::results(const records::LibraryPtr& library,
                                            std::span<const downloads::Download> downloads,
                                            std::string_view query,
                                            std::span<const intel::Hit> hits) {
  // Must come before the comparison below, as it clears `have_last_` when the snapshot is new.
  follow(library);
  const bool same_hits = std::equal(hits.begin(), hits.end(), hits_.begin(), hits_.end());
  // The query is compared as typed, so an added trailing space computes the answer again.
  // Downloads are compared by address and length, not entry by entry.
  if (have_last_ && query == query_ && same_hits && downloads.data() == downloads_data_ &&
      downloads.size() == downloads_size_) {
    return last_;
  }
  const records::Library& lib = *library;
  const std::optional<search::Query> prepared_query = prepared(query);
  LauncherResults out;
  if (prepared_query) {
    word_lists(lib, [&](const auto& take) {
      for (const search::Index::Hit& hit : index_.match(*prepared_query)) take(hit.position, hit.score);
    }, out);
    merge_hits(lib, hits, out);
  } else {
    // Filled once per snapshot and then copied, so clearing the query does not rank the whole
    // library again.
    if (!recent_) {
      recent_.emplace();
      recent_lists(lib, *recent_);
    }
    out.items = recent_->items;
    out.links = recent_->links;
  }
  out.collections = collections_for(lib, prepared_query, [&](const std::string& id) {
    // A plain search is enough, as only collections that were listed since the snapshot changed
    // are in here.
    for (const auto& [known, n] : counts_)
      if (known == id) return n;
    const uint64_t n = count_homed(lib, id);
    counts_.emplace_back(id, n);
    return n;
  });
  out.downloads = downloads_for(downloads, prepared_query);

  // The query and hits are copied because the caller's views may not outlast this call; for the
  // downloads only the address and length are kept, and the address is compared but never
  // followed.
  have_last_ = true;
  query_.assign(query);
  hits_.assign(hits.begin(), hits.end());
  downloads_data_ = downloads.data();
  downloads_size_ = downloads.size();
  last_ = std::move(out);
  return last_;
}

}  // namespace launcher
