// The thumbnails waiting for a job: the library-wide pass in the order the items were queued
// and, ahead of it, the items a library window shows now, in the order it shows them. An item
// the window shows no more keeps its place in the pass. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace model {

class ThumbQueue {
 public:
  using Entry = std::pair<std::string, std::filesystem::path>;

  // Queues item `id`'s file at the end of the pass; an id waiting already keeps its place.
  void push(std::string id, std::filesystem::path path);
  // Takes out the next to make: the first shown item that waits, else the pass's next.
  std::optional<Entry> take();
  // The items shown now, those on screen first: they go before the pass from now on, in this
  // order. False when they are the ones shown already.
  bool show(const std::vector<std::string>& ids);

  size_t size() const { return waiting_.size(); }
  bool empty() const { return waiting_.empty(); }
  bool waits(std::string_view id) const { return waiting_.contains(id); }

 private:
  struct Queued {
    std::string id;
    std::filesystem::path path;
    bool taken = false;  // taken ahead of its turn: its turn passes it by
  };
  Entry take_out(Queued& queued);

  std::deque<Queued> pass_;
  // The waiting entries of `pass_` by id, keyed by views of their ids (a deque's entries stay
  // where they are while others come and go at its ends).
  std::unordered_map<std::string_view, Queued*> waiting_;
  std::vector<std::string> shown_;
  // The shown items before this one wait no more; back to 0 when more items wait.
  size_t shown_from_ = 0;
};

}  // namespace model
