// The selection's list and its membership table.
#include "ui/views/selection.h"

#include <algorithm>
#include <functional>

namespace views {

namespace {

constexpr int kTagShift = 32;

uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }

// The tag is the hash's upper half while the slot comes from its low bits, so ids that collide on
// a slot mostly differ in tag and skip the string comparison.
uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> kTagShift); }

const std::vector<std::string>& no_ids() {
  // Static, so that the reference handed out for an empty selection stays valid.
  static const std::vector<std::string> none;
  return none;
}

}  // namespace

SelectedIds::SelectedIds(std::vector<std::string> ids) {
  auto own = std::make_shared<std::vector<std::string>>(std::move(ids));
  // `own_` is the writable way into a list made here.
  own_ = own.get();
  ids_ = std::move(own);
  index_all();
}

// A list given from outside gets no `own_`, so the first write copies it.
SelectedIds::SelectedIds(IdList ids) : ids_(std::move(ids)) { index_all(); }

std::vector<std::string>& SelectedIds::writable_ids() {
  // Copies before writing when the list came from outside or another holder shares it, so that no
  // other holder sees the change.
  if (!own_ || ids_.use_count() > 1) {
    auto own = std::make_shared<std::vector<std::string>>(*ids_);
    own_ = own.get();
    ids_ = std::move(own);
  }
  return *own_;
}

void SelectedIds::index_all() {
  slots_.clear();
  const size_t count = ids_->size();
  if (count == 0) return;
  // The size is a power of two, so that a mask can stand for the remainder, and at least twice the
  // count, so that probing meets an empty slot: 5 ids get 16 slots.
  size_t size = 1;
  while (size < 2 * count) size <<= 1;
  slots_.assign(size, Slot{});
  for (size_t i = 0; i < count; ++i) index(i);
}

// Enters `ids_[position]` unless an equal id is there already (the first copy stays).
void SelectedIds::index(size_t position) {
  const std::vector<std::string>& ids = *ids_;
  const std::string& id = ids[position];
  const uint64_t hash = hash_of(id);
  const uint32_t tag = tag_of(hash);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (; slots_[at].position != 0; at = (at + 1) & mask) {
    if (slots_[at].tag == tag && ids[slots_[at].position - 1] == id) return;
  }
  // Positions are stored one higher because 0 marks an empty slot.
  slots_[at] = Slot{static_cast<uint32_t>(position + 1), tag};
}

bool SelectedIds::contains(std::string_view id) const {
  // Without slots the mask would wrap round and the probe would read outside the table.
  if (slots_.empty()) return false;
  const uint64_t hash = hash_of(id);
  const uint32_t tag = tag_of(hash);
  const size_t mask = slots_.size() - 1;
  const std::vector<std::string>& ids = *ids_;
  for (size_t at = hash & mask; slots_[at].position != 0; at = (at + 1) & mask) {
    if (slots_[at].tag == tag && ids[slots_[at].position - 1] == id) return true;
  }
  return false;
}

void SelectedIds::append(std::string id) {
  std::vector<std::string>& ids = writable_ids();
  ids.push_back(std::move(id));
  // The ninth id in a table of 16 makes 18 > 16, so everything is entered again into 32 slots.
  if (2 * ids.size() > slots_.size()) {
    index_all();
  } else {
    index(ids.size() - 1);
  }
}

size_t SelectedIds::erase(std::string_view id) {
  // Checking first spares a shared list the copy when there is nothing to remove.
  if (!contains(id)) return 0;
  const size_t removed =
      std::erase_if(writable_ids(), [&](const std::string& s) { return s == id; });
  // Removal shifts the later positions, so the whole table is built again.
  index_all();
  return removed;
}

Selection::Selection(std::vector<std::string> ids) {
  if (!ids.empty()) list_ = std::make_shared<SelectedIds>(std::move(ids));
}

Selection::Selection(SelectedIds::IdList ids) {
  if (ids && !ids->empty()) list_ = std::make_shared<SelectedIds>(std::move(ids));
}

Selection::Selection(std::initializer_list<std::string> ids)
    : Selection(std::vector<std::string>(ids)) {}

const std::vector<std::string>& Selection::ids() const {
  return list_ ? list_->ids() : no_ids();
}

void Selection::push_back(std::string id) { writable().append(std::move(id)); }

size_t Selection::erase(std::string_view id) {
  if (!contains(id)) return 0;
  const size_t removed = writable().erase(id);
  // An empty selection is kept as no list at all, as the constructors leave it.
  if (list_->ids().empty()) list_.reset();
  return removed;
}

SelectedIds& Selection::writable() {
  if (!list_) {
    list_ = std::make_shared<SelectedIds>();
  } else if (list_.use_count() > 1) {
    // The table is shared between holders too, so it is copied before a change.
    list_ = std::make_shared<SelectedIds>(*list_);
  }
  return *list_;
}

}  // namespace views
