// The window's selected items: their ids in the order they were selected, with a table of them
// for quick membership tests. A `Selection` shares its list between copies and copies it only on a
// change while shared, so that handing the selection to a frame's tiles costs one reference and
// selecting a hundred thousand items makes the list and its table once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace views {

// Ids in selection order and an index of them: an open-addressing table of positions in the id
// list, each beside a tag of the id's hash, so that a probe reads an id's text only when the tags
// agree (no allocation per id and few cache misses).
class SelectedIds {
 public:
  using IdList = std::shared_ptr<const std::vector<std::string>>;

  SelectedIds() = default;
  explicit SelectedIds(std::vector<std::string> ids);
  // Shares `ids` (never null) until the first change.
  explicit SelectedIds(IdList ids);
  // Copies the table and shares the list until either changes (a `Selection` shares the whole).
  SelectedIds(const SelectedIds& other) : ids_(other.ids_), slots_(other.slots_) {}
  SelectedIds& operator=(const SelectedIds&) = delete;

  const std::vector<std::string>& ids() const { return *ids_; }
  bool contains(std::string_view id) const;

  void append(std::string id);
  // Removes every copy of `id`; returns how many there were.
  size_t erase(std::string_view id);

 private:
  struct Slot {
    uint32_t position = 0;  // position + 1 into the ids, 0 for an empty slot
    uint32_t tag = 0;       // the high half of the id's hash
  };
  void index_all();
  void index(size_t position);
  // The list, copied first unless this holds the only reference to a list of its own.
  std::vector<std::string>& writable_ids();

  IdList ids_ = std::make_shared<const std::vector<std::string>>();
  // `ids_` itself when it is a list this made and may change; null while it is shared.
  std::vector<std::string>* own_ = nullptr;
  // A power of two long, at most half full; empty while the list is.
  std::vector<Slot> slots_;
};

class Selection {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  Selection() = default;
  Selection(std::vector<std::string> ids);  // NOLINT(google-explicit-constructor): a list of ids
  Selection(std::initializer_list<std::string> ids);
  // Every id of `ids` (a list kept elsewhere, shared until the selection changes).
  explicit Selection(SelectedIds::IdList ids);

  const std::vector<std::string>& ids() const;
  operator const std::vector<std::string>&() const { return ids(); }  // NOLINT
  bool empty() const { return !list_ || list_->ids().empty(); }
  size_t size() const { return list_ ? list_->ids().size() : 0; }
  const_iterator begin() const { return ids().begin(); }
  const_iterator end() const { return ids().end(); }
  const std::string& front() const { return ids().front(); }
  const std::string& back() const { return ids().back(); }
  bool contains(std::string_view id) const { return list_ && list_->contains(id); }

  void clear() { list_.reset(); }
  void push_back(std::string id);
  // Removes `id`; returns how many were removed.
  size_t erase(std::string_view id);

  // The list itself, for a reader that keeps it past later changes (a frame's tiles); null when
  // nothing is selected.
  std::shared_ptr<const SelectedIds> shared() const { return list_; }

  friend bool operator==(const Selection& a, const std::vector<std::string>& b) {
    return a.ids() == b;
  }

 private:
  // The list, made unshared first when another copy holds it.
  SelectedIds& writable();

  std::shared_ptr<SelectedIds> list_;
};

}  // namespace views
