// The pumps' progress counts kept from one state of the library model and the pumps to the
// next, so that the windows that show them (the Settings page, the search status) draw each
// frame without counting: a count is made again only once that state changed, and when only
// thumbnails came or went, only for the items whose thumbnail did. No file-system call: what
// the model knows of the files (`LibraryModel::file_missing`) stands for them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "library/records.h"
#include "ui/intel/intel_pumps.h"
#include "ui/intel/pump_progress.h"
#include "ui/model/library_model.h"

namespace intel {

// The reading pump's progress: the items read, out of those read or still to be read.
class ReadingTally {
 public:
  PumpProgress count(const model::LibraryModel& model, const PumpState& pumps);

 private:
  // Counts the items whose thumbnail came or went between the map counted last and `now`
  // again, the rest of the state being the one counted last.
  void follow_thumbnails(const model::LibraryModel& model, const model::ThumbMemo& now,
                         const PumpState& pumps);

  // What the last count was made from. Holding the snapshot and the thumbnail map keeps them
  // as they are (the model changes copies), so that the same handles mean the same contents;
  // the pump's sets only ever grow, so that their sizes tell whether they changed.
  records::LibraryPtr library_;
  model::ThumbMemoPtr thumbs_;
  uint64_t missing_files_ = 0;
  size_t read_tried_ = 0;
  size_t pump_missing_ = 0;
  std::optional<std::string> reading_;
  PumpProgress progress_;
};

// The embedding pump's progress: the items with a stored embedding, out of all of them.
class EmbeddingTally {
 public:
  PumpProgress count(const records::LibraryPtr& library);

 private:
  records::LibraryPtr library_;  // the snapshot counted last, held as it is
  PumpProgress progress_;
};

}  // namespace intel
