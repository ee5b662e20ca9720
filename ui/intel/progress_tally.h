// The pumps' progress counts kept from one state of the library model and the pumps to the
// next, so that the windows that show them (the Settings page, the search status) draw each
// frame without counting. A count moves by what changed since the last one: the chunks of items
// a snapshot made and those it replaced, the embeddings it stored or dropped, the thumbnails
// that came or went and the items the pumps took up since; only a first count, and one after
// the model found a file gone or back, go over every item. No file-system call: what the model
// knows of the files (`LibraryModel::file_missing`) stands for them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "library/records.h"
#include "library/util/cow.h"
#include "ui/intel/intel_pumps.h"
#include "ui/intel/pump_progress.h"
#include "ui/model/library_model.h"

namespace intel {

// The reading pump's progress: the items read, out of those read or still to be read.
class ReadingTally {
 public:
  PumpProgress count(const model::LibraryModel& model, const PumpState& pumps);
  // How many items the last `count` looked at.
  size_t items_walked() const { return items_walked_; }

 private:
  // Adds the items [first, first + size) to the counts under the state now, or takes them out.
  void add_items(const records::ItemPtr* first, size_t size, const model::LibraryModel& model,
                 const model::ThumbMemo& thumbs, const PumpState& pumps);
  void take_items(const records::ItemPtr* first, size_t size);
  // Counts the item of that id again, the state that decides whether it is waited for having
  // changed for it.
  void look_again(std::string_view id, const model::LibraryModel& model,
                  const model::ThumbMemo& thumbs, const PumpState& pumps);

  // What the last count was made from. Holding the snapshot and the thumbnail map keeps them
  // as they are (the model changes copies), so that what differs from them can be told; of the
  // pump's sets, which only ever grow, how many ids were seen.
  records::LibraryPtr library_;
  model::ThumbMemoPtr thumbs_;
  uint64_t missing_files_ = 0;
  size_t read_tried_ = 0;
  size_t pump_missing_ = 0;
  std::optional<std::string> reading_;
  // The items without a reading that are not waited for (a failed reading, a file found gone, a
  // thumbnail the picture needs and has not), left out of `progress_`.
  std::unordered_set<std::string, util::StringHash, util::StringEq> left_out_;
  PumpProgress progress_;
  size_t items_walked_ = 0;
};

// The embedding pump's progress: the items with a stored embedding, out of all of them.
class EmbeddingTally {
 public:
  PumpProgress count(const records::LibraryPtr& library);
  // How many items the last `count` looked at.
  size_t items_walked() const { return items_walked_; }

 private:
  records::LibraryPtr library_;  // the snapshot counted last, held as it is
  PumpProgress progress_;
  size_t items_walked_ = 0;
};

}  // namespace intel
