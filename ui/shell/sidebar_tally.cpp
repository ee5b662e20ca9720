#include "ui/shell/sidebar_tally.h"

#include <bitset>
#include <unordered_map>

namespace shell {

namespace {

using Homes = util::CowTextMap<model::CollectionRef>;
static_assert(Homes::kShards <= 256, "a part is kept in a byte");

// The item list as runs of items that lie side by side in memory: its chunks (two chunks that
// happen to touch make one run).
std::vector<std::pair<const model::ItemPtr*, size_t>> runs_of(
    const util::ChunkedList<model::ItemPtr>& items) {
  std::vector<std::pair<const model::ItemPtr*, size_t>> runs;
  items.for_each([&](const model::ItemPtr& item) {
    if (!runs.empty() && runs.back().first + runs.back().second == &item) {
      ++runs.back().second;
    } else {
      runs.emplace_back(&item, 1);
    }
  });
  return runs;
}

}  // namespace

const SidebarCounts& SidebarTally::count(const model::Library& library) {
  const util::ChunkedList<model::ItemPtr>& items = library.items();
  const Homes& homes = library.homes();
  const std::optional<std::string_view> inbox = inbox_id(library);
  items_walked_ = 0;
  homes_walked_ = 0;

  // Runs the last count saw keep what they added: the list copy kept them alive, so a run at
  // the same place of the same length holds the same items. The others are counted.
  std::unordered_map<const model::ItemPtr*, size_t> seen;
  seen.reserve(runs_.size());
  for (size_t r = 0; r < runs_.size(); ++r) seen.emplace(runs_[r].first, r);
  std::vector<Run> runs;
  bool changed = !counted_ || inbox != inbox_;
  for (const auto& [first, size] : runs_of(items)) {
    const auto kept = seen.find(first);
    if (kept != seen.end() && runs_[kept->second].size == size) {
      runs.push_back(std::move(runs_[kept->second]));
      changed = changed || kept->second + 1 != runs.size();
      continue;
    }
    changed = true;
    Run& run = runs.emplace_back();
    run.first = first;
    run.size = size;
    run.parts.reserve(size);
    for (const model::ItemPtr* at = first; at != first + size; ++at) {
      const model::Item& item = **at;
      run.parts.push_back(static_cast<uint8_t>(Homes::part_of(item.id)));
      if (!item.live()) {
        run.trashed.push_back(item.id);
        continue;
      }
      if (!item.hiddenAt) ++run.all;
      if (item.favourite) ++run.favourites;
      ++run.kinds[static_cast<size_t>(item.kind.value)];
    }
    items_walked_ += size;
  }
  changed = changed || runs.size() != runs_.size();

  // The parts of the homes that changed are counted again from the items whose ids they hold.
  std::bitset<Homes::kShards> stale;
  for (size_t p = 0; p < Homes::kShards; ++p) {
    if (!counted_ || !homes.shares_part(p, homes_)) stale.set(p);
  }
  if (!changed && stale.none()) {
    runs_ = std::move(runs);
    return counts_;
  }
  if (stale.any()) {
    std::array<std::unordered_map<const std::string*, size_t>, Homes::kShards> recounted;
    for (const Run& run : runs) {
      for (size_t i = 0; i < run.size; ++i) {
        if (!stale.test(run.parts[i])) continue;
        ++homes_walked_;
        const model::CollectionRef* home = homes.find(run.first[i]->id);
        if (home && *home) ++recounted[run.parts[i]][home->get()];
      }
    }
    for (size_t p = 0; p < Homes::kShards; ++p) {
      if (stale.test(p)) parts_[p].assign(recounted[p].begin(), recounted[p].end());
    }
  }

  // Homes share one text per collection: count by that text's address, name them once at the
  // end.
  SidebarCounts counts;
  std::unordered_map<const std::string*, size_t> per_home;
  for (const PartCounts& part : parts_) {
    for (const auto& [home, n] : part) per_home[home] += n;
  }
  for (const Run& run : runs) {
    counts.all += run.all;
    counts.favourites += run.favourites;
    counts.trash += run.trashed.size();
    for (size_t k = 0; k < counts.kinds.size(); ++k) counts.kinds[k] += run.kinds[k];
    // Trashed items leave their home's count.
    for (std::string_view id : run.trashed) {
      const model::CollectionRef* home = homes.find(id);
      if (!home || !*home) continue;
      if (const auto it = per_home.find(home->get()); it != per_home.end()) --it->second;
    }
  }
  for (const auto& [home, n] : per_home) {
    if (n == 0) continue;
    counts.collections[*home] += n;
    if (inbox && *home == *inbox) counts.inbox += n;
  }

  items_ = items;
  runs_ = std::move(runs);
  homes_ = homes;
  inbox_ = inbox ? std::optional<std::string>(*inbox) : std::nullopt;
  counts_ = std::move(counts);
  counted_ = true;
  return counts_;
}

}  // namespace shell
