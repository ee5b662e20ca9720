/*
 * Picks the rail's targets from a library and fills in what each shows. Inbox and Downloads take
 * the first two places, then the sorted collections follow. One pass over the homed items adds
 * counts and thumbnails, using an index from collection id to slot.
 */
#include "ui/capture/rail_slots.h"

#include <algorithm>
#include <compare>
#include <unordered_map>

#include "library/records.h"
#include "ui/capture/homed_items.h"

namespace rail {

namespace {
constexpr std::string_view kInboxName = "Inbox";
constexpr std::string_view kDownloadsName = "Downloads";

Slot place(Slot::Kind kind) {
  Slot slot;
  slot.kind = kind;
  return slot;
}
}  // namespace

std::string_view Slot::name() const {
  switch (kind) {
    case Kind::Inbox:
      return kInboxName;
    case Kind::Downloads:
      return kDownloadsName;
    case Kind::Collection:
      break;
  }
  return collection_name;
}

std::vector<Slot> slots(const records::Library& library, const ThumbnailOf& thumbnail_of) {
  std::vector<Slot> out{place(Slot::Kind::Inbox), place(Slot::Kind::Downloads)};
  std::vector<const records::Collection*> chosen;
  for (const auto& c : library.collections()) {
    if (c.live() && !c.isInbox) chosen.push_back(&c);
  }
  // Stable, so collections that tie keep the library's order.
  std::stable_sort(chosen.begin(), chosen.end(), [](const auto* a, const auto* b) {
    if (a->pinnedAt.has_value() != b->pinnedAt.has_value()) return a->pinnedAt.has_value();
    // Most recently changed first, in the total order of doubles (NaNs included).
    return std::strong_order(b->modifiedAt, a->modifiedAt) < 0;
  });
  if (chosen.size() > kMaxCollectionSlots) chosen.resize(kMaxCollectionSlots);

  // The keys view the library's own ids, not the strings in `out`, which move when the vector
  // grows.
  std::unordered_map<std::string_view, size_t> index;
  for (const auto* c : chosen) {
    // Taken before the push, so it is the new slot's index; the first collection gets 2.
    index.emplace(c->id, out.size());
    Slot slot = place(Slot::Kind::Collection);
    slot.id = c->id;
    slot.collection_name = c->name;
    out.push_back(std::move(slot));
  }
  if (chosen.empty()) return out;
  capture::for_each_homed_item(library, [&](const records::ItemPtr& item, const std::string& home) {
    const auto found = index.find(home);
    if (found == index.end()) return;
    Slot& slot = out[found->second];
    ++slot.count;
    // Items without a thumbnail are counted but use up no thumbnail place.
    if (slot.thumbnails.size() < kSlotThumbnails) {
      if (auto path = thumbnail_of(item->id)) slot.thumbnails.push_back(std::move(*path));
    }
  });
  return out;
}

}  // namespace rail
