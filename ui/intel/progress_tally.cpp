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

// Read (an empty reading counts), or still to be read by the reading pump: not a file without a
// thumbnail, nor one found gone, nor a picture whose reading failed in this run.
Standing reading_standing(const records::Item& item, const model::LibraryModel& model,
                          const model::ThumbMemo& thumbs, const PumpState& pumps) {
  if (!bears_picture(item)) return Standing::Uncounted;
  if (item.ocrText) return Standing::Done;
  if (wants_reading(item, pumps) && !pumps.missing.contains(item.id) &&
      has_known_picture(item, model, thumbs)) {
    return Standing::Wanted;
  }
  return Standing::Uncounted;
}

}  // namespace

PumpProgress ReadingTally::count(const model::LibraryModel& model, const PumpState& pumps) {
  model::ThumbMemoPtr thumbs = model.thumb_memo();
  const bool same_items = library_ && library_ == model.library() &&
                          missing_files_ == model.missing_files_changes() &&
                          read_tried_ == pumps.read_tried.size() &&
                          pump_missing_ == pumps.missing.size() && reading_ == pumps.reading;
  if (same_items && thumbs_ == thumbs) return progress_;
  if (same_items) {
    follow_thumbnails(model, *thumbs, pumps);
  } else {
    progress_ = {};
    for (const records::ItemPtr& item : model.library()->items()) {
      tally(progress_, *item, reading_standing(*item, model, *thumbs, pumps), true);
    }
    library_ = model.library();
    missing_files_ = model.missing_files_changes();
    read_tried_ = pumps.read_tried.size();
    pump_missing_ = pumps.missing.size();
    reading_ = pumps.reading;
  }
  thumbs_ = std::move(thumbs);
  return progress_;
}

void ReadingTally::follow_thumbnails(const model::LibraryModel& model, const model::ThumbMemo& now,
                                     const PumpState& pumps) {
  const model::ThumbMemo& before = *thumbs_;
  const records::Library& library = *library_;
  // An item in one map and not the other: its thumbnail came (or went).
  const auto count_again = [&](size_t part, const model::ThumbMemo& in,
                               const model::ThumbMemo& other) {
    in.for_each_in_part(part, [&](const std::string& id, const auto&) {
      if (other.contains(id)) return;
      const records::Item* item = library.item(id);
      if (!item) return;
      tally(progress_, *item, reading_standing(*item, model, before, pumps), false);
      tally(progress_, *item, reading_standing(*item, model, now, pumps), true);
    });
  };
  for (size_t part = 0; part < model::ThumbMemo::kShards; ++part) {
    if (now.shares_part(part, before)) continue;
    count_again(part, now, before);
    count_again(part, before, now);
  }
}

PumpProgress EmbeddingTally::count(const records::LibraryPtr& library) {
  if (library_ == library) return progress_;
  progress_ = {};
  for (const records::ItemPtr& item : library->items()) {
    if (!bears_picture(*item)) continue;
    const bool done = library->embeddings().contains(item->id);
    tally(progress_, *item, done ? Standing::Done : Standing::Wanted, true);
  }
  library_ = library;
  return progress_;
}

}  // namespace intel
