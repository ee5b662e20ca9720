#include "ui/views/new_items.h"

#include <algorithm>

namespace views {

void NewItems::release() {
  waiting_.clear();
  waits_.clear();
  shown_.clear();
}

void NewItems::take(const std::vector<records::ItemPtr>& listed, const ListPatch& patch,
                    const std::vector<const records::Item*>* replaced) {
  if (!replaced) {
    release();
    return;
  }
  // The lists agree on their first `front` and last `back` items: only those between changed.
  // Those of the patched stretch that stayed where they were are among them.
  const size_t now = listed.size();
  const size_t was = now - patch.added + replaced->size();
  const auto before_at = [&](size_t j) { return (*replaced)[j - patch.from]; };
  size_t front = patch.from;
  size_t back = now - patch.from - patch.added;
  const size_t least = std::min(was, now);
  while (front + back < least && before_at(front) == listed[front].get()) ++front;
  while (front + back < least && before_at(was - 1 - back) == listed[now - 1 - back].get()) ++back;
  // An item between them whose id was not there before came in; one whose id is gone went.
  std::unordered_set<std::string_view> ids_before;
  ids_before.reserve(was - front - back);
  for (size_t j = front; j + back < was; ++j) ids_before.emplace(before_at(j)->id);
  std::unordered_set<std::string_view> ids_now;
  ids_now.reserve(now - front - back);
  for (size_t i = front; i + back < now; ++i) {
    const std::string& id = listed[i]->id;
    if (!ids_before.contains(id)) waiting_.insert(id);
    ids_now.emplace(id);
  }
  if (!waiting_.empty()) {
    for (std::string_view id : ids_before) {
      if (!ids_now.contains(id)) waiting_.erase(std::string(id));
    }
  }
  if (waiting_.empty()) {
    release();
    return;
  }
  const auto waits = [&](size_t i) { return waiting_.contains(listed[i]->id); };
  if (waits_.size() != was) {
    // Nothing waited before: the shown items are made from the whole list, once.
    waits_.assign(now, false);
    shown_.clear();
    shown_.reserve(now);
    for (size_t i = 0; i < now; ++i) {
      waits_[i] = front <= i && i + back < now && waits(i);
      if (!waits_[i]) shown_.push_back(listed[i]);
    }
    return;
  }
  // The shown items before and after the changed stretch stay; those in it are made again.
  const auto count_shown = [&](size_t from, size_t to) {
    return static_cast<size_t>(std::count(waits_.begin() + static_cast<std::ptrdiff_t>(from),
                                          waits_.begin() + static_cast<std::ptrdiff_t>(to), false));
  };
  const size_t shown_front = count_shown(0, front);
  const size_t shown_back = count_shown(was - back, was);
  std::vector<bool> middle_waits;
  std::vector<records::ItemPtr> middle_shown;
  for (size_t i = front; i + back < now; ++i) {
    middle_waits.push_back(waits(i));
    if (!middle_waits.back()) middle_shown.push_back(listed[i]);
  }
  shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(shown_front),
               shown_.end() - static_cast<std::ptrdiff_t>(shown_back));
  shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(shown_front), middle_shown.begin(),
                middle_shown.end());
  waits_.erase(waits_.begin() + static_cast<std::ptrdiff_t>(front),
               waits_.end() - static_cast<std::ptrdiff_t>(back));
  waits_.insert(waits_.begin() + static_cast<std::ptrdiff_t>(front), middle_waits.begin(),
                middle_waits.end());
}

}  // namespace views
