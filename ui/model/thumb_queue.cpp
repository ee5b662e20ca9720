/*
 * Each entry lives in the pass and is indexed by id while it waits. One taken early because it is
 * shown stays in the pass, marked, until its turn comes and `take` drops it.
 */
#include "ui/model/thumb_queue.h"

namespace model {

void ThumbQueue::push(std::string id, std::filesystem::path path) {
  if (waiting_.contains(id)) return;
  Queued& queued = pass_.emplace_back(Queued{std::move(id), std::move(path)});
  waiting_.emplace(queued.id, &queued);
  // The new id may be one the scan of the shown items already passed, so the scan starts over.
  shown_from_ = 0;
}

ThumbQueue::Entry ThumbQueue::take_out(Queued& queued) {
  // The index key is a view of this string, so it must go before `take` pops the entry.
  waiting_.erase(queued.id);
  queued.taken = true;
  return {queued.id, std::move(queued.path)};
}

std::optional<ThumbQueue::Entry> ThumbQueue::take() {
  for (; shown_from_ < shown_.size(); ++shown_from_) {
    auto found = waiting_.find(shown_[shown_from_]);
    if (found == waiting_.end()) continue;
    ++shown_from_;
    return take_out(*found->second);
  }
  while (!pass_.empty()) {
    if (pass_.front().taken) {
      pass_.pop_front();
      continue;
    }
    Entry next = take_out(pass_.front());
    pass_.pop_front();
    return next;
  }
  return std::nullopt;
}

bool ThumbQueue::show(const std::vector<std::string>& ids) {
  if (ids == shown_) return false;
  shown_ = ids;
  shown_from_ = 0;
  return true;
}

}  // namespace model
