#include "ui/views/sidebar_tally.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "library/util/fan_out.h"

namespace views {

namespace {

using Homes = util::CowTextMap<records::CollectionRef>;
static_assert(Homes::kShards <= 256, "a part is kept in a byte");

// The most threads a count is shared between.
constexpr size_t kMostThreads = 4;

// The item list as runs of items that lie side by side in memory: its chunks (two chunks that
// happen to touch make one run).
std::vector<std::pair<const records::ItemPtr*, size_t>> runs_of(
    const util::ChunkedList<records::ItemPtr>& items) {
  std::vector<std::pair<const records::ItemPtr*, size_t>> runs;
  items.for_each_chunk([&](const records::ItemPtr* first, size_t size) {
    if (size == 0) return;
    if (!runs.empty() && runs.back().first + runs.back().second == first) {
      runs.back().second += size;
    } else {
      runs.emplace_back(first, size);
    }
  });
  return runs;
}

}  // namespace

void SidebarTally::count_stretch(const records::ItemPtr* from, const records::ItemPtr* to,
                                 uint8_t* parts, Run& into, const Homes* homes,
                                 HomeCounts* home_counts) {
  for (const records::ItemPtr* at = from; at != to; ++at, ++parts) {
    const records::Item& item = **at;
    *parts = static_cast<uint8_t>(Homes::part_of(item.id));
    if (homes) {
      const records::CollectionRef* home = homes->find(item.id);
      if (home && *home) ++(*home_counts)[*parts][home->get()];
    }
    into.counts.add(item);
    if (in_trash(item)) {
      into.trashed.push_back(item.id);
      into.trashed_parts.push_back(*parts);
    }
  }
}

size_t SidebarTally::threads_for(size_t items) const {
  return util::parts_for(items, least_each_, kMostThreads);
}

void SidebarTally::count_runs(std::vector<Run>& runs, const std::vector<size_t>& fresh,
                              size_t items, const Homes* homes, HomeCounts* home_counts) const {
  for (const size_t r : fresh) runs[r].parts.resize(runs[r].size);
  const size_t threads = threads_for(items);
  if (threads == 1) {
    for (const size_t r : fresh) {
      Run& run = runs[r];
      count_stretch(run.first, run.first + run.size, run.parts.data(), run, homes, home_counts);
    }
    return;
  }
  // The fresh runs' items, one after the other, cut into a share a thread; a run may be cut in
  // stretches, each counted on its own and added to the run in order.
  struct Stretch {
    size_t run, from, to, thread;
    Run made;
  };
  std::vector<Stretch> stretches;
  const size_t share = (items + threads - 1) / threads;
  size_t at = 0;
  for (const size_t r : fresh) {
    for (size_t from = 0; from < runs[r].size;) {
      const size_t thread = at / share;
      const size_t to = std::min(runs[r].size, from + (thread + 1) * share - at);
      stretches.push_back({r, from, to, thread, {}});
      at += to - from;
      from = to;
    }
  }
  // Each thread counts homes apart; the counts are added up after.
  std::vector<HomeCounts> thread_homes(homes ? threads : 0);
  util::fan_out(threads, [&](size_t thread) {
    for (Stretch& stretch : stretches) {
      if (stretch.thread != thread) continue;
      const Run& run = runs[stretch.run];
      count_stretch(run.first + stretch.from, run.first + stretch.to,
                    runs[stretch.run].parts.data() + stretch.from, stretch.made, homes,
                    homes ? &thread_homes[thread] : nullptr);
    }
  });
  for (const HomeCounts& counted : thread_homes) {
    for (size_t p = 0; p < Homes::kShards; ++p)
      for (const auto& [home, n] : counted[p]) (*home_counts)[p][home] += n;
  }
  for (Stretch& stretch : stretches) {
    Run& run = runs[stretch.run];
    run.counts += stretch.made.counts;
    run.trashed.insert(run.trashed.end(), stretch.made.trashed.begin(), stretch.made.trashed.end());
    run.trashed_parts.insert(run.trashed_parts.end(), stretch.made.trashed_parts.begin(),
                             stretch.made.trashed_parts.end());
  }
}

void SidebarTally::take_runs(const util::ChunkedList<records::ItemPtr>& items,
                             std::vector<size_t>& fresh, std::vector<Run>& dropped) {
  const auto now = runs_of(items);
  const auto make = [&](const records::ItemPtr* first, size_t size) {
    Run run;
    run.first = first;
    run.size = size;
    items_walked_ += size;
    return run;
  };
  if (now.size() == runs_.size()) {
    // A change copies the chunks it touches and leaves the others in their places: the runs are
    // compared place by place, and only those that differ are made again.
    for (size_t r = 0; r < now.size(); ++r) {
      const auto [first, size] = now[r];
      if (runs_[r].first == first && runs_[r].size == size) continue;
      dropped.push_back(std::exchange(runs_[r], make(first, size)));
      fresh.push_back(r);
    }
    return;
  }
  // Runs came or went: the others are found by where they lie.
  std::unordered_map<const records::ItemPtr*, size_t> seen;
  seen.reserve(runs_.size());
  for (size_t r = 0; r < runs_.size(); ++r) seen.emplace(runs_[r].first, r);
  std::vector<Run> runs;
  runs.reserve(now.size());
  std::vector<bool> kept(runs_.size(), false);
  for (const auto& [first, size] : now) {
    const auto found = seen.find(first);
    if (found != seen.end() && runs_[found->second].size == size) {
      kept[found->second] = true;
      runs.push_back(std::move(runs_[found->second]));
      continue;
    }
    fresh.push_back(runs.size());
    runs.push_back(make(first, size));
  }
  for (size_t r = 0; r < runs_.size(); ++r) {
    if (!kept[r]) dropped.push_back(std::move(runs_[r]));
  }
  runs_ = std::move(runs);
}

void SidebarTally::recount_parts(const std::vector<Run>& runs, const Homes& homes,
                                 const std::bitset<Homes::kShards>& stale) {
  // Each thread recounts the stale parts p with p % threads == its number.
  size_t listed = 0;
  for (const Run& run : runs) listed += run.size;
  const size_t threads = threads_for(listed / Homes::kShards * stale.count());
  std::array<std::unordered_map<const std::string*, size_t>, Homes::kShards> recounted;
  std::vector<size_t> walked(threads, 0);
  util::fan_out(threads, [&](size_t thread) {
    for (const Run& run : runs) {
      for (size_t i = 0; i < run.size; ++i) {
        const uint8_t part = run.parts[i];
        if (!stale.test(part) || part % threads != thread) continue;
        ++walked[thread];
        const records::CollectionRef* home = homes.find(run.first[i]->id);
        if (home && *home) ++recounted[part][home->get()];
      }
    }
  });
  for (const size_t n : walked) homes_walked_ += n;
  for (size_t p = 0; p < Homes::kShards; ++p) {
    if (stale.test(p)) parts_[p].assign(recounted[p].begin(), recounted[p].end());
  }
}

void SidebarTally::take_trashed_homes(Run& run, const Homes& homes,
                                      const std::bitset<Homes::kShards>& stale) {
  const bool all = !run.trashed_homes_taken;
  if (all) {
    run.trashed_home.assign(run.trashed.size(), nullptr);
    run.trashed_homes.clear();
  }
  for (size_t k = 0; k < run.trashed.size(); ++k) {
    if (!all && !stale.test(run.trashed_parts[k])) continue;
    ++homes_walked_;
    const records::CollectionRef* found = homes.find(run.trashed[k]);
    const std::string* home = found && *found ? found->get() : nullptr;
    // The last homes, still held, keep the text this item was counted under.
    const std::string* was = run.trashed_home[k];
    if (was == home) continue;
    if (was) {
      const auto it = run.trashed_homes.find(was);
      if (--it->second == 0) run.trashed_homes.erase(it);
    }
    if (home) ++run.trashed_homes[home];
    run.trashed_home[k] = home;
  }
  run.trashed_homes_taken = true;
}

SidebarCounts SidebarTally::sum_counts(const std::vector<Run>& runs,
                                       std::optional<std::string_view> inbox) const {
  // Homes share one text per collection: count by that text's address, name them once at the
  // end.
  SidebarCounts counts;
  std::unordered_map<const std::string*, size_t> per_home;
  for (const PartCounts& part : parts_) {
    for (const auto& [home, n] : part) per_home[home] += n;
  }
  for (const Run& run : runs) {
    counts += run.counts;
    // Trashed items leave their home's count.
    for (const auto& [home, n] : run.trashed_homes) {
      if (const auto it = per_home.find(home); it != per_home.end()) it->second -= n;
    }
  }
  for (const auto& [home, n] : per_home) {
    if (n == 0) continue;
    counts.collections[*home] += n;
    if (inbox && *home == *inbox) counts.inbox += n;
  }
  return counts;
}

void SidebarTally::add_run(const Run& run, bool in, HomeChanges& homes_moved) {
  if (in) {
    counts_ += run.counts;
  } else {
    counts_ -= run.counts;
  }
  // Trashed items leave their home's count.
  for (const auto& [home, n] : run.trashed_homes) {
    homes_moved[home] += in ? -static_cast<std::ptrdiff_t>(n) : static_cast<std::ptrdiff_t>(n);
  }
}

void SidebarTally::move_homes(const HomeChanges& homes_moved,
                              std::optional<std::string_view> inbox) {
  // Several home texts may name one collection: their changes are added up before a count that
  // reaches 0 leaves the map.
  std::unordered_map<std::string_view, std::ptrdiff_t> by_id;
  for (const auto& [home, n] : homes_moved) {
    if (n != 0) by_id[*home] += n;
  }
  for (const auto& [id, n] : by_id) {
    if (n == 0) continue;
    const auto it = counts_.collections.try_emplace(std::string(id), 0).first;
    it->second = static_cast<size_t>(static_cast<std::ptrdiff_t>(it->second) + n);
    if (it->second == 0) counts_.collections.erase(it);
  }
  const auto in_inbox =
      inbox ? counts_.collections.find(std::string(*inbox)) : counts_.collections.end();
  counts_.inbox = in_inbox == counts_.collections.end() ? 0 : in_inbox->second;
}

const SidebarCounts& SidebarTally::count(const records::Library& library) {
  const util::ChunkedList<records::ItemPtr>& items = library.items();
  const Homes& homes = library.homes();
  const std::optional<std::string_view> inbox = inbox_id(library);
  items_walked_ = 0;
  homes_walked_ = 0;

  // Runs the last count saw keep what they added: the list copy kept them alive. The others are
  // counted, and those they replace are taken out of the counts.
  std::vector<size_t> fresh;  // the runs to count
  std::vector<Run> dropped;
  take_runs(items, fresh, dropped);
  // A first count takes every item's home as it counts the item: one walk over them, not two.
  // Later counts make no such tally (a change's count runs on the window's thread).
  std::optional<HomeCounts> first_homes;
  if (!counted_) first_homes.emplace();
  count_runs(runs_, fresh, items_walked_, first_homes ? &homes : nullptr,
             first_homes ? &*first_homes : nullptr);
  if (first_homes) homes_walked_ = items_walked_;

  // The parts of the homes that changed are counted again from the items whose ids they hold.
  std::bitset<Homes::kShards> stale;
  for (size_t p = 0; p < Homes::kShards; ++p) {
    if (!counted_ || !homes.shares_part(p, homes_)) stale.set(p);
  }
  if (counted_ && fresh.empty() && dropped.empty() && stale.none() && inbox == inbox_) {
    return counts_;
  }
  if (first_homes) {
    for (size_t p = 0; p < Homes::kShards; ++p)
      parts_[p].assign((*first_homes)[p].begin(), (*first_homes)[p].end());
    for (Run& run : runs_) take_trashed_homes(run, homes, stale);
    counts_ = sum_counts(runs_, inbox);
  } else {
    // What changed is taken out of the counts and what replaced it added: a change costs what it
    // touched, not a sum over the whole library.
    HomeChanges homes_moved;
    for (const Run& run : dropped) add_run(run, false, homes_moved);
    std::vector<bool> counted_now(runs_.size(), false);
    for (const size_t r : fresh) counted_now[r] = true;
    if (stale.any()) {
      // The homes of the stale parts, and those of the trashed items they hold, are taken again.
      for (size_t r = 0; r < runs_.size(); ++r) {
        if (counted_now[r]) continue;
        for (const auto& [home, n] : runs_[r].trashed_homes) {
          homes_moved[home] += static_cast<std::ptrdiff_t>(n);
        }
      }
      const auto move_parts = [&](std::ptrdiff_t sign) {
        for (size_t p = 0; p < Homes::kShards; ++p) {
          if (!stale.test(p)) continue;
          for (const auto& [home, n] : parts_[p]) {
            homes_moved[home] += sign * static_cast<std::ptrdiff_t>(n);
          }
        }
      };
      move_parts(-1);
      recount_parts(runs_, homes, stale);
      move_parts(1);
      for (size_t r = 0; r < runs_.size(); ++r) {
        take_trashed_homes(runs_[r], homes, stale);
        if (counted_now[r]) continue;
        for (const auto& [home, n] : runs_[r].trashed_homes) {
          homes_moved[home] -= static_cast<std::ptrdiff_t>(n);
        }
      }
    } else {
      for (const size_t r : fresh) take_trashed_homes(runs_[r], homes, stale);
    }
    for (const size_t r : fresh) add_run(runs_[r], true, homes_moved);
    // The texts of the homes before are still held (`homes_`, the runs dropped) while they are
    // read.
    move_homes(homes_moved, inbox);
  }
  items_ = items;
  homes_ = homes;
  inbox_ = inbox ? std::optional<std::string>(*inbox) : std::nullopt;
  counted_ = true;
  return counts_;
}

}  // namespace views
