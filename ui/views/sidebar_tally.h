// The sidebar's counts of one library snapshot after another, each counted again only where it
// differs from the last one counted: a snapshot made by a change shares most of its item chunks
// and home parts with the one before, so that a change to a 100,000-item library costs a walk
// over a chunk or two of items rather than all of them. Main thread only.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/records.h"
#include "ui/views/sidebar_counts.h"

namespace views {

class SidebarTally {
 public:
  // A count over many items (a library's first, at start, while the window is made) is shared
  // between threads, each taking `least_each` items at least.
  static constexpr size_t kLeastEach = 16'384;
  explicit SidebarTally(size_t least_each = kLeastEach) : least_each_(least_each) {}

  // The counts of `library`, the same as `count_sidebar`'s.
  const SidebarCounts& count(const records::Library& library);
  // What the last `count` went over: the items it counted, and the items whose home it looked up
  // (trashed ones included).
  size_t items_walked() const { return items_walked_; }
  size_t homes_walked() const { return homes_walked_; }

 private:
  using Homes = util::CowTextMap<records::CollectionRef>;
  // What one run of items adds. A run is a stretch of the item list that lies in one piece of
  // memory (a chunk of it); while the list copy below holds it, it holds the same items.
  struct Run {
    const records::ItemPtr* first = nullptr;
    size_t size = 0;
    ItemCounts counts;
    std::vector<std::string_view> trashed;  // ids of its items in the Trash
    std::vector<uint8_t> trashed_parts;     // per trashed id, the part of the homes holding it
    std::vector<uint8_t> parts;             // per item, the part of the homes that holds its id
    // The home of each trashed item (null for none) and how many of them each home holds, by
    // the homes' texts: taken again for the items whose part of the homes changed.
    std::vector<const std::string*> trashed_home;
    std::unordered_map<const std::string*, size_t> trashed_homes;
    bool trashed_homes_taken = false;
  };
  // One part of the homes: the items per home text, trashed ones included.
  using PartCounts = std::vector<std::pair<const std::string*, size_t>>;
  // The items per home text of every part, as they are counted.
  using HomeCounts = std::array<std::unordered_map<const std::string*, size_t>, Homes::kShards>;

  // Adds the items [from, to) to `into` and writes the part of each one's id to `parts`; with
  // `homes`, also adds each item to its home's count in `home_counts`, while the item is at hand.
  static void count_stretch(const records::ItemPtr* from, const records::ItemPtr* to,
                            uint8_t* parts, Run& into, const Homes* homes, HomeCounts* home_counts);
  // Counts the runs `fresh` of `runs`, `items` in all, on several threads when they are many;
  // with `homes`, counts the homes of their items into `home_counts` too.
  void count_runs(std::vector<Run>& runs, const std::vector<size_t>& fresh, size_t items,
                  const Homes* homes, HomeCounts* home_counts) const;
  size_t threads_for(size_t items) const;
  // Takes into `runs_` the runs of `items`: those the last count saw keep what they added (a run
  // at the same place of the same length holds the same items); the others are made, listed in
  // `fresh`, and the runs of the last count that are not kept go to `dropped`.
  void take_runs(const util::ChunkedList<records::ItemPtr>& items, std::vector<size_t>& fresh,
                 std::vector<Run>& dropped);
  // Counts the parts of `homes` marked `stale` again from the items of `runs` whose ids they
  // hold.
  void recount_parts(const std::vector<Run>& runs, const Homes& homes,
                     const std::bitset<Homes::kShards>& stale);
  // Takes the homes of `run`'s trashed items from `homes`: of all, or once taken, of those in
  // the parts marked `stale`.
  void take_trashed_homes(Run& run, const Homes& homes, const std::bitset<Homes::kShards>& stale);
  // The counts of `runs` and of the homes' parts as counted.
  SidebarCounts sum_counts(const std::vector<Run>& runs,
                           std::optional<std::string_view> inbox) const;

  // How many items each home text gains (or loses) by a change.
  using HomeChanges = std::unordered_map<const std::string*, std::ptrdiff_t>;
  // Adds what `run` counted to the counts (`in`), or takes it out of them; its trashed items'
  // homes go to `homes_moved`.
  void add_run(const Run& run, bool in, HomeChanges& homes_moved);
  // Moves the collections' counts (and the Inbox's) by `homes_moved`.
  void move_homes(const HomeChanges& homes_moved, std::optional<std::string_view> inbox);
  // Copies of the last snapshot's item list and homes (sharing their parts, which keeps those
  // as they are), what each run and each part of them added, and the counts.
  util::ChunkedList<records::ItemPtr> items_;
  std::vector<Run> runs_;
  Homes homes_;
  std::array<PartCounts, Homes::kShards> parts_;
  std::optional<std::string> inbox_;
  SidebarCounts counts_;
  size_t least_each_;
  bool counted_ = false;
  size_t items_walked_ = 0;
  size_t homes_walked_ = 0;
};

}  // namespace views
