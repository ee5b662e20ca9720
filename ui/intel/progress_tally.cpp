#include "ui/intel/progress_tally.h"

namespace intel {

namespace {

// Where an item stands in a pump's progress.
enum class Standing { Uncounted, Done, Wanted };

// Adds the item to `progress` (or, without `add`, takes it away) under its standing and kind.
void tally(PumpProgress& progress, const records::Item& item, Standing standing, bool add) {
  if (standing == Standing::Uncounted) return;
  const auto change = [add](uint64_t& count) { add ? ++count : --count; };
  if (standing == Standing::Done) change(progress.done);
  switch (item.kind) {
    case records::ItemKind::Video:
      change(progress.videos);
      break;
    case records::ItemKind::File:
      change(progress.documents);
      break;
    default:
      change(progress.pictures);
  }
}

// Whether `picture_of` finds a picture for the item, as far as the model knows: its own file was
// not found gone, and a thumbnail it needs is in `thumbs`.
bool has_known_picture(const records::Item& item, const model::LibraryModel& model,
                       const model::ThumbMemo& thumbs) {
  switch (picture_from(item, [&] { return !model.file_missing(item); })) {
    case PictureFrom::OwnFile:
      return true;
    case PictureFrom::Thumbnail:
      return thumbs.contains(item.id);
    case PictureFrom::Nowhere:
      break;
  }
  return false;
}

// Where the item stands for the reading pump by itself: read (an empty reading counts), to be
// read unless what the pumps and the model know of its picture leaves it out (`left_out`), or
// no picture-bearing item.
Standing reading_standing(const records::Item& item) {
  if (!bears_picture(item)) return Standing::Uncounted;
  return item.ocrText ? Standing::Done : Standing::Wanted;
}

// An item to be read that the reading pump does not wait for: a file without a thumbnail, one
// found gone, or a picture whose reading failed in this run.
bool left_out(const records::Item& item, const model::LibraryModel& model,
              const model::ThumbMemo& thumbs, const PumpState& pumps) {
  return !wants_reading(item, pumps) || pumps.missing.contains(item.id) ||
         !has_known_picture(item, model, thumbs);
}

}  // namespace

PumpProgress ReadingTally::count(const model::LibraryModel& model, const PumpState& pumps) {
  items_walked_ = 0;
  const records::LibraryPtr& library = model.library();
  const model::ThumbMemoPtr thumbs = model.thumb_memo();
  if (!library_ || missing_files_ != model.missing_files_changes()) {
    // The model tells that the files it found gone changed, not which: every item is counted.
    progress_ = {};
    left_out_.clear();
    library->items().for_each_chunk([&](const records::ItemPtr* first, size_t size) {
      add_items(first, size, model, *thumbs, pumps);
    });
  } else {
    // The chunks of items the snapshot replaced go out of the counts, those that replaced
    // them come in.
    if (library != library_) {
      library_->items().for_each_chunk_not_in(
          library->items(),
          [&](const records::ItemPtr* first, size_t size) { take_items(first, size); });
      library->items().for_each_chunk_not_in(library_->items(),
                                             [&](const records::ItemPtr* first, size_t size) {
                                               add_items(first, size, model, *thumbs, pumps);
                                             });
    }
    // Then the items whose thumbnail, or whose place in the pump's work, changed.
    const auto again = [&](std::string_view id) { look_again(id, model, *thumbs, pumps); };
    if (thumbs != thumbs_) {
      util::for_each_key_change(*thumbs, *thumbs_, [&](std::string_view id, bool) { again(id); });
    }
    for (const std::string_view id : pumps.read_tried.since(read_tried_)) again(id);
    for (const std::string_view id : pumps.missing.since(pump_missing_)) again(id);
    if (reading_ != pumps.reading) {
      if (reading_) again(*reading_);
      if (pumps.reading) again(*pumps.reading);
    }
  }
  library_ = library;
  thumbs_ = thumbs;
  missing_files_ = model.missing_files_changes();
  read_tried_ = pumps.read_tried.size();
  pump_missing_ = pumps.missing.size();
  reading_ = pumps.reading;
  return progress_;
}

void ReadingTally::add_items(const records::ItemPtr* first, size_t size,
                             const model::LibraryModel& model, const model::ThumbMemo& thumbs,
                             const PumpState& pumps) {
  items_walked_ += size;
  for (const records::ItemPtr* at = first; at != first + size; ++at) {
    const records::Item& item = **at;
    const Standing standing = reading_standing(item);
    if (standing == Standing::Wanted && left_out(item, model, thumbs, pumps)) {
      left_out_.emplace(item.id);
      continue;
    }
    tally(progress_, item, standing, true);
  }
}

void ReadingTally::take_items(const records::ItemPtr* first, size_t size) {
  items_walked_ += size;
  for (const records::ItemPtr* at = first; at != first + size; ++at) {
    const records::Item& item = **at;
    const Standing standing = reading_standing(item);
    if (standing == Standing::Wanted) {
      if (const auto found = left_out_.find(item.id); found != left_out_.end()) {
        left_out_.erase(found);
        continue;
      }
    }
    tally(progress_, item, standing, false);
  }
}

void ReadingTally::look_again(std::string_view id, const model::LibraryModel& model,
                              const model::ThumbMemo& thumbs, const PumpState& pumps) {
  const records::Item* item = model.library()->item(id);
  // Only an item to be read can be left out.
  if (!item || reading_standing(*item) != Standing::Wanted) return;
  ++items_walked_;
  const bool out = left_out(*item, model, thumbs, pumps);
  const auto found = left_out_.find(id);
  if (out == (found != left_out_.end())) return;
  if (out) {
    left_out_.emplace(id);
  } else {
    left_out_.erase(found);
  }
  tally(progress_, *item, Standing::Wanted, !out);
}

PumpProgress EmbeddingTally::count(const records::LibraryPtr& library) {
  items_walked_ = 0;
  if (library_ == library) return progress_;
  // Adds the picture-bearing items [first, first + size) to the counts, or takes them out, each
  // done when `embeddings` holds one for it.
  const auto count_items = [&](const records::ItemPtr* first, size_t size,
                               const records::EmbeddingTable& embeddings, bool add) {
    items_walked_ += size;
    for (const records::ItemPtr* at = first; at != first + size; ++at) {
      const records::Item& item = **at;
      if (!bears_picture(item)) continue;
      const bool done = embeddings.contains(item.id);
      tally(progress_, item, done ? Standing::Done : Standing::Wanted, add);
    }
  };
  const records::EmbeddingTable& embeddings = library->embeddings();
  if (!library_) {
    library->items().for_each_chunk([&](const records::ItemPtr* first, size_t size) {
      count_items(first, size, embeddings, true);
    });
  } else {
    // The embeddings stored or dropped, for the items as they were; then the chunks of items
    // the snapshot replaced go out of the counts and those that replaced them come in.
    embeddings.for_each_change(library_->embeddings(), [&](std::string_view id, bool stored) {
      const records::Item* item = library_->item(id);
      if (!item || !bears_picture(*item)) return;
      ++items_walked_;
      const auto change = [stored](uint64_t& count) { stored ? ++count : --count; };
      change(progress_.done);
    });
    library_->items().for_each_chunk_not_in(library->items(),
                                            [&](const records::ItemPtr* first, size_t size) {
                                              count_items(first, size, embeddings, false);
                                            });
    library->items().for_each_chunk_not_in(library_->items(),
                                           [&](const records::ItemPtr* first, size_t size) {
                                             count_items(first, size, embeddings, true);
                                           });
  }
  library_ = library;
  return progress_;
}

}  // namespace intel
