// A set of item ids that only ever grows, which keeps the order the ids came in: one that has
// seen the first n takes those that came since (`since`) instead of looking through the whole
// set again. Main thread only, as the pumps' state that holds it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "library/util/cow.h"

namespace intel {

class GrowingIds {
 public:
  bool contains(std::string_view id) const { return ids_.contains(id); }
  size_t size() const { return order_.size(); }
  // Adds the id unless it is there.
  void insert(const std::string& id) {
    const auto [at, added] = ids_.insert(id);
    if (added) order_.push_back(*at);
  }
  // The ids that came after the first `seen`, in the order they came.
  std::span<const std::string_view> since(size_t seen) const {
    return std::span(order_).subspan(std::min(seen, order_.size()));
  }

 private:
  std::unordered_set<std::string, util::StringHash, util::StringEq> ids_;
  // Views of the set's own texts, which stay where they are as the set grows.
  std::vector<std::string_view> order_;
};

}  // namespace intel
