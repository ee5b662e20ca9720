#include "ui/views/body_memo.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "library/util/cow.h"
#include "library/util/fan_out.h"

namespace views {

namespace {

// The walks over the items of a long list (their shapes, their ids) are shared between threads,
// each taking kPartEach items at least: a library's first frame waits for them.
constexpr size_t kPartEach = 16'384;
constexpr size_t kPartThreads = 4;
// Past this many items between those a new list keeps at its ends, a change is taken as a new
// list: looking each of them up would cost more than shaping them again.
constexpr size_t kMostLookedUp = 16'384;

// Calls f(i) for every i < n, in parts on several threads when n is large.
template <class F>
void each_in_parts(size_t n, const F& f) {
  const size_t parts = util::parts_for(n, kPartEach, kPartThreads);
  util::fan_out(parts, [&](size_t part) {
    const size_t end = n * (part + 1) / parts;
    for (size_t i = n * part / parts; i < end; ++i) f(i);
  });
}

bool same_ids(const std::vector<std::string_view>& ids,
              const std::vector<records::ItemPtr>& items) {
  if (ids.size() != items.size()) return false;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != items[i]->id) return false;
  }
  return true;
}

}  // namespace

size_t BodyMemo::Alignment::was(size_t i, size_t after) const {
  if (i < front) return i;
  if (i + back >= after) return i + before - after;
  return middle[i - front];
}

template <class T>
void BodyMemo::Alignment::follow(std::vector<T>& values, size_t after) const {
  if (in_place) return;
  std::vector<T> out(after);
  std::copy_n(values.begin(), front, out.begin());
  for (size_t k = 0; k < middle.size(); ++k) {
    if (middle[k] != kFresh) out[front + k] = values[middle[k]];
  }
  std::copy_n(values.end() - static_cast<std::ptrdiff_t>(back), back,
              out.end() - static_cast<std::ptrdiff_t>(back));
  values = std::move(out);
}

void BodyMemo::take(const std::vector<records::ItemPtr>& items, std::shared_ptr<const void> owner) {
  if (taken_generation_ == generation_) return;
  // The items taken before are still held here, so that no fresh item can stand at the address
  // of one of them.
  const size_t before = taken_.size();
  const size_t after = items.size();
  Alignment& a = aligned_;
  a.before = before;
  a.front = 0;
  a.back = 0;
  a.middle.clear();
  // Told where the items differ from those taken last (the generation before), only the items
  // there are looked at; else the two lists are compared from both ends.
  const bool patched = patch_ && taken_generation_ + 1 == generation_ &&
                       patch_->from + patch_->removed <= before &&
                       before - patch_->removed + patch_->added == after;
  if (patched) {
    a.front = patch_->from;
    a.back = before - patch_->from - patch_->removed;
  }
  const size_t least = std::min(before, after);
  while (a.front + a.back < least && taken_[a.front] == items[a.front].get()) ++a.front;
  while (a.front + a.back < least &&
         taken_[before - 1 - a.back] == items[after - 1 - a.back].get()) {
    ++a.back;
  }
  const size_t middle = after - a.front - a.back;
  const size_t middle_before = before - a.front - a.back;
  a.middle.assign(middle, Alignment::kFresh);
  bool unmatched = false;
  for (size_t k = 0; k < middle; ++k) {
    const size_t i = a.front + k;
    if (before == after && taken_[i] == items[i].get()) {
      a.middle[k] = i;
    } else {
      unmatched = true;
    }
  }
  // Items added or removed here and there: the others are found by address, where they were.
  if (unmatched && middle_before <= kMostLookedUp) {
    std::unordered_map<const records::Item*, size_t> where;
    where.reserve(middle_before);
    for (size_t j = a.front; j + a.back < before; ++j) where.emplace(taken_[j], j);
    for (size_t k = 0; k < middle; ++k) {
      if (a.middle[k] != Alignment::kFresh) continue;
      const auto found = where.find(items[a.front + k].get());
      if (found != where.end()) a.middle[k] = found->second;
    }
  }
  a.in_place = before == after;
  for (size_t k = 0; k < middle && a.in_place; ++k) {
    a.in_place = a.middle[k] == Alignment::kFresh || a.middle[k] == a.front + k;
  }
  aligned_from_ = taken_generation_;
  taken_generation_ = generation_;
  if (a.in_place) {
    for (size_t k = 0; k < middle; ++k) taken_[a.front + k] = items[a.front + k].get();
  } else {
    taken_.resize(after);
    for (size_t i = 0; i < after; ++i) taken_[i] = items[i].get();
  }
  taken_owner_ = std::move(owner);
  taken_copy_.clear();
  if (!taken_owner_) taken_copy_ = items;
}

void BodyMemo::shape_item(size_t i, const records::Item& item, const model::ThumbMemo* thumbnails) {
  const auto* found = thumbnails ? thumbnails->find(item.id) : nullptr;
  const thumbs::Thumb* thumb = found && *found ? found->get() : nullptr;
  shapes_[i] = tile_shape(item, thumb);
  shape_thumbs_[i] = thumb;
  thumb_parts_[i] = static_cast<uint8_t>(model::ThumbMemo::part_of(std::string_view(item.id)));
  id_hashes_[i] = util::text_hash64(item.id);
}

void BodyMemo::find_new_thumbnails(const std::vector<records::ItemPtr>& items,
                                   const model::ThumbMemo* thumbnails,
                                   std::vector<size_t>& remade) const {
  const model::ThumbMemo* before = shapes_thumbnails_.get();
  std::array<bool, model::ThumbMemo::kShards> stale{};
  bool any = false;
  for (size_t part = 0; part < stale.size(); ++part) {
    stale[part] = !before || !thumbnails || !thumbnails->shares_part(part, *before);
    any = any || stale[part];
  }
  if (!any) return;
  // The thumbnails of the changed parts as they are now, by the object each is: an item shaped
  // with one of them, held under its own id, has it still. They are read from the parts' own
  // entries, which the change has just copied, rather than looked up item by item: each look-up
  // reaches into an item, its id and the map's buckets, far apart in memory.
  struct Held {
    const thumbs::Thumb* thumb;
    uint64_t id_hash;
    const std::string* id;
    bool claimed;
  };
  std::vector<Held> held;
  if (thumbnails) {
    for (size_t part = 0; part < stale.size(); ++part) {
      if (!stale[part]) continue;
      thumbnails->for_each_in_part(
          part, [&](const std::string& id, const std::shared_ptr<const thumbs::Thumb>& thumb) {
            if (thumb) held.push_back({thumb.get(), util::text_hash64(id), &id, false});
          });
    }
  }
  const auto by_thumb = [](const Held& a, const Held& b) { return a.thumb < b.thumb; };
  std::sort(held.begin(), held.end(), by_thumb);
  // The items of the changed parts, and what their shapes were made with: read in a pass of
  // their own, whose reads do not wait on one another.
  std::vector<size_t> looked;
  for (size_t i = 0; i < items.size(); ++i) {
    if (stale[thumb_parts_[i]]) looked.push_back(i);
  }
  std::vector<std::pair<const thumbs::Thumb*, uint64_t>> shaped(looked.size());
  for (size_t k = 0; k < looked.size(); ++k) {
    shaped[k] = {shape_thumbs_[looked[k]], id_hashes_[looked[k]]};
  }
  // Those without a thumbnail, by their id's hash: one may have gained one.
  std::vector<std::pair<uint64_t, size_t>> bare;
  const size_t fresh = remade.size();
  for (size_t k = 0; k < looked.size(); ++k) {
    const auto [thumb, id_hash] = shaped[k];
    if (!thumb) {
      bare.emplace_back(id_hash, looked[k]);
      continue;
    }
    const auto found =
        std::lower_bound(held.begin(), held.end(), Held{thumb, 0, nullptr, false}, by_thumb);
    if (found != held.end() && found->thumb == thumb && found->id_hash == id_hash &&
        !found->claimed) {
      found->claimed = true;
      continue;
    }
    // Its thumbnail went, or another took its place.
    remade.push_back(looked[k]);
  }
  // A thumbnail no item claimed is new, or of an item the body does not show.
  std::sort(bare.begin(), bare.end());
  const size_t gained = remade.size();
  for (const Held& h : held) {
    if (h.claimed) continue;
    auto at = std::lower_bound(bare.begin(), bare.end(), std::pair<uint64_t, size_t>{h.id_hash, 0});
    for (; at != bare.end() && at->first == h.id_hash; ++at) {
      if (items[at->second]->id == *h.id) remade.push_back(at->second);
    }
  }
  std::sort(remade.begin() + static_cast<std::ptrdiff_t>(gained), remade.end());
  std::inplace_merge(remade.begin() + static_cast<std::ptrdiff_t>(fresh),
                     remade.begin() + static_cast<std::ptrdiff_t>(gained), remade.end());
  // Both runs ascend; a fresh item may be in both.
  std::inplace_merge(remade.begin(), remade.begin() + static_cast<std::ptrdiff_t>(fresh),
                     remade.end());
  remade.erase(std::unique(remade.begin(), remade.end()), remade.end());
}

void BodyMemo::heights_changed(size_t from) {
  heights_from_ = from;
  ++heights_made_;
}

const std::vector<TileShape>& BodyMemo::shapes(const std::vector<records::ItemPtr>& items,
                                               const model::ThumbMemoPtr& thumbnails,
                                               std::shared_ptr<const void> owner) {
  if (shapes_generation_ == generation_ && shapes_thumbnails_ == thumbnails) return shapes_;
  take(items, std::move(owner));
  const size_t n = items.size();
  const bool aligned = shapes_generation_ != generation_;
  // The heights, once asked for, follow the shapes.
  const bool with_heights = heights_made_ != 0;
  if (aligned && (shapes_generation_ == 0 || shapes_generation_ != aligned_from_)) {
    // Not made for the items the new ones were lined up with: all made again.
    shapes_.resize(n);
    shape_thumbs_.resize(n);
    thumb_parts_.resize(n);
    id_hashes_.resize(n);
    each_in_parts(n, [&](size_t i) { shape_item(i, *items[i], thumbnails.get()); });
    made_.shapes += n;
    if (with_heights) {
      shape_heights(shapes_, heights_width_, heights_);
      heights_changed(0);
    }
  } else {
    std::vector<size_t> remade;
    const bool moved = aligned && !aligned_.in_place;
    if (aligned) {
      aligned_.follow(shapes_, n);
      aligned_.follow(shape_thumbs_, n);
      aligned_.follow(thumb_parts_, n);
      aligned_.follow(id_hashes_, n);
      if (with_heights) aligned_.follow(heights_, n);
      for (size_t k = 0; k < aligned_.middle.size(); ++k) {
        if (aligned_.middle[k] == Alignment::kFresh) remade.push_back(aligned_.front + k);
      }
      // A fresh item's thumbnail is looked up when it is shaped.
      for (size_t i : remade) shape_thumbs_[i] = nullptr;
    }
    if (shapes_thumbnails_ != thumbnails) find_new_thumbnails(items, thumbnails.get(), remade);
    each_in_parts(remade.size(),
                  [&](size_t k) { shape_item(remade[k], *items[remade[k]], thumbnails.get()); });
    made_.shapes += remade.size();
    if (with_heights) {
      // The tiles from the first that moved, or else from the first whose height changed.
      size_t from = moved ? aligned_.front : SIZE_MAX;
      for (size_t i : remade) {
        const float height = shape_height(shapes_[i], heights_width_);
        if (i < from && height != heights_[i]) from = i;
        heights_[i] = height;
      }
      if (from != SIZE_MAX) heights_changed(from);
    }
  }
  shapes_generation_ = generation_;
  // Held so that a change to the thumbnails makes a new map rather than changing this one, and
  // so that the thumbnails the shapes were made with stay where they are.
  shapes_thumbnails_ = thumbnails;
  return shapes_;
}

const std::vector<float>& BodyMemo::heights(const std::vector<records::ItemPtr>& items,
                                            const model::ThumbMemoPtr& thumbnails, float width,
                                            std::shared_ptr<const void> owner) {
  const std::vector<TileShape>& made = shapes(items, thumbnails, std::move(owner));
  if (heights_made_ == 0 || heights_width_ != width) {
    shape_heights(made, width, heights_);
    heights_width_ = width;
    heights_changed(0);
  }
  return heights_;
}

const Packed& BodyMemo::packed(const std::vector<float>& heights, Columns columns, float through) {
  // The packing follows the heights it was made from: those of these shapes at this width.
  const bool ours = &heights == &heights_;
  const bool same_layout = ours && packed_width_ == heights_width_ && packed_columns_ == columns;
  size_t from = 0;
  if (same_layout && packed_heights_ == heights_made_) {
    // The same heights: on from where the packing stopped, when it is to reach further.
    if (packed_.laid >= heights.size() || through <= packed_through_) return packed_;
    from = packed_.laid;
  } else if (same_layout && packed_heights_ != 0 && packed_heights_ + 1 == heights_made_) {
    // One change of the heights since: the tiles before it keep their places.
    from = std::min(heights_from_, packed_.laid);
  }
  // The tiles that reached that far before are placed again too, wherever they go now: a tile
  // that leaves the view glides out of it.
  size_t least = 0;
  if (from != 0 && through < kPackAll) {
    const auto laid = packed_.points.begin() + static_cast<std::ptrdiff_t>(packed_.laid);
    least = static_cast<size_t>(
        std::upper_bound(packed_.points.begin(), laid, through,
                         [](float y, const kit::Point& point) { return y < point.y; }) -
        packed_.points.begin());
  }
  pack_from(heights, columns, from, packed_, through, least);
  made_.packed += packed_.laid - std::min(from, packed_.laid);
  ++packed_made_;
  packed_through_ = through;
  rects_from_ = std::min(rects_from_, from);
  packed_heights_ = ours ? heights_made_ : 0;
  packed_width_ = heights_width_;
  packed_columns_ = columns;
  return packed_;
}

const LayoutIds& BodyMemo::ids(const std::vector<records::ItemPtr>& items,
                               std::shared_ptr<const void> owner) {
  if (ids_generation_ == generation_) return ids_;
  take(items, owner);
  const bool follows = ids_ && ids_generation_ != 0 && ids_generation_ == aligned_from_;
  ids_generation_ = generation_;
  if (follows && aligned_.in_place) {
    // Only the fresh items can hold other ids.
    bool same = true;
    for (size_t k = 0; k < aligned_.middle.size() && same; ++k) {
      const size_t i = aligned_.front + k;
      same = aligned_.middle[k] != Alignment::kFresh || (*ids_)[i] == items[i]->id;
    }
    if (same) return ids_;
  } else if (ids_ && same_ids(*ids_, items)) {
    return ids_;
  }
  // The list keeps the items, whose ids it views: no id is copied, nor, with an owner, any item.
  struct Held {
    std::shared_ptr<const void> owner;
    std::vector<records::ItemPtr> items;
    std::vector<std::string_view> ids;
  };
  auto held = std::make_shared<Held>();
  held->owner = std::move(owner);
  if (!held->owner) held->items = items;
  held->ids.resize(items.size());
  each_in_parts(items.size(), [&](size_t i) { held->ids[i] = items[i]->id; });
  ids_ = LayoutIds(held, &held->ids);
  return ids_;
}

const Selection& BodyMemo::all_selected(const std::vector<records::ItemPtr>& items) {
  const LayoutIds& list = ids(items);
  if (all_selected_from_ != list) {
    all_selected_ =
        Selection(std::make_shared<const std::vector<std::string>>(list->begin(), list->end()));
    all_selected_from_ = list;
  }
  return all_selected_;
}

const std::vector<DayGroup>& BodyMemo::groups(const std::vector<records::ItemPtr>& items) {
  if (groups_generation_ != generation_) {
    groups_ = timeline_groups(items);
    groups_generation_ = generation_;
    ++groups_made_;
  }
  return groups_;
}

bool BodyMemo::spot_ids(const LayoutIds& ids, Spots& spots) {
  // Whoever calls this writes the rectangles next.
  spot_rects_.reset();
  const bool held =
      spot_ids_ == ids && spots.size() == ids->size() && spots.data() == spot_entries_ &&
      (spots.empty() || (spots.front().first == ids->front() && spots.back().first == ids->back()));
  if (!held) {
    spots.clear();
    spots.reserve(ids->size());
    for (std::string_view id : *ids) spots.emplace_back(id, Spot{});
    spots.keep = ids;
    spot_ids_ = ids;
  }
  spot_entries_ = spots.data();
  return !held;
}

void BodyMemo::layout_spots(SpotLayout layout, uint64_t made, size_t from,
                            const std::vector<kit::Point>& points, const LayoutIds& ids,
                            const std::vector<float>& heights, float width, kit::Point offset,
                            Spots& spots) {
  const SpotRects rects{layout, made, width, offset};
  const std::optional<SpotRects> before = spot_rects_;
  const bool ids_written = spot_ids(ids, spots);
  if (before != rects || ids_written) {
    // The rectangles of the layout before this one, which kept the points before `from`.
    const bool follows = !ids_written && before && before->layout == layout &&
                         before->made + 1 == made && before->width == width &&
                         before->offset == offset;
    spot_rects(points, heights, width, offset, spots, follows ? from : 0);
  }
  spot_rects_ = rects;
}

void BodyMemo::cards_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                           kit::Point offset, Spots& spots) {
  const SpotRects rects{SpotLayout::Cards, 0, width, offset};
  const bool follows = spot_rects_ == rects;
  const bool ids_written = spot_ids(ids, spots);
  const size_t from = follows && !ids_written ? rects_from_ : 0;
  spot_rects(packed_.points, heights, width, offset, spots, from, packed_.laid);
  rects_from_ = packed_.laid;
  spot_rects_ = rects;
}

void BodyMemo::lay_out_all(Spots& spots) {
  const bool cards = spot_rects_ && spot_rects_->layout == SpotLayout::Cards &&
                     spots.data() == spot_entries_ && spots.size() == packed_.points.size();
  // Only a packing of the memo's own heights as they are now is carried on.
  if (!cards || packed_.laid >= packed_.points.size() || packed_heights_ != heights_made_ ||
      packed_heights_ == 0) {
    return;
  }
  packed(heights_, packed_columns_);
  spot_rects(packed_.points, heights_, spot_rects_->width, spot_rects_->offset, spots, rects_from_,
             packed_.laid);
  rects_from_ = packed_.laid;
}

const TimelineLayout& BodyMemo::timeline(const std::vector<DayGroup>& groups,
                                         const std::vector<float>& heights, Columns columns) {
  // As the packing: the layout follows the heights and the groups it was made from.
  const bool held = &heights == &heights_ && &groups == &groups_ &&
                    timeline_heights_ == heights_made_ && timeline_width_ == heights_width_ &&
                    timeline_columns_ == columns && timeline_groups_ == groups_made_ &&
                    timeline_made_ != 0;
  if (!held) {
    timeline_layout_into(groups, heights, columns, timeline_, group_packed_, group_heights_);
    ++timeline_made_;
    timeline_heights_ = &heights == &heights_ ? heights_made_ : 0;
    timeline_width_ = heights_width_;
    timeline_columns_ = columns;
    timeline_groups_ = &groups == &groups_ ? groups_made_ : 0;
  }
  return timeline_;
}

void BodyMemo::timeline_spots(const LayoutIds& ids, const std::vector<float>& heights, float width,
                              Spots& spots) {
  layout_spots(SpotLayout::Timeline, timeline_made_, 0, timeline_.points, ids, heights, width,
               {0, 0}, spots);
}

}  // namespace views
