// How far the pumps are through the library, counted afresh by one pass over the current
// snapshot: the picture-bearing items a pump is done with, and those it is still to take.
#include "ui/intel/intel.h"
#include "ui/intel/intel_pumps.h"
#include "ui/model/library_model.h"

namespace intel {

namespace {

// Counts one item of the total under its kind.
void count_kind(const records::Item& item, PumpProgress& progress) {
  switch (item.kind) {
    case records::ItemKind::Video:
      ++progress.videos;
      break;
    case records::ItemKind::File:
      ++progress.documents;
      break;
    default:
      ++progress.pictures;
  }
}

// `done` tells an item the pump is through with; `wanted` one it is still to take.
template <class Done, class Wanted>
PumpProgress count_pictures(const kit::WeakEntity<model::LibraryModel>& weak, const kit::App& app,
                            Done done, Wanted wanted) {
  PumpProgress progress;
  auto handle = weak.upgrade();
  if (!handle) return progress;
  const model::LibraryModel& model = handle.read(app);
  const records::Library& library = *model.library();
  for (const records::ItemPtr& item : library.items()) {
    if (!bears_picture(*item)) continue;
    if (done(library, *item)) {
      ++progress.done;
      count_kind(*item, progress);
    } else if (wanted(model, *item)) {
      count_kind(*item, progress);
    }
  }
  return progress;
}

std::pair<uint64_t, uint64_t> done_of_total(const PumpProgress& progress) {
  return {progress.done, progress.total()};
}

}  // namespace

std::pair<uint64_t, uint64_t> Intel::reading_progress(const kit::App& app) const {
  return done_of_total(reading_by_kind(app));
}

std::pair<uint64_t, uint64_t> Intel::embedding_progress(const kit::App& app) const {
  return done_of_total(embedding_by_kind(app));
}

PumpProgress Intel::reading_by_kind(const kit::App& app) const {
  return count_pictures(
      model_, app,
      [](const records::Library&, const records::Item& item) {
        return item.ocrText.has_value();  // an empty reading counts
      },
      // Only what the reading pump will read: not a file without a thumbnail, nor a picture
      // whose reading failed in this run.
      [this](const model::LibraryModel& model, const records::Item& item) {
        return wants_reading(item, pumps_) && !pumps_.missing.contains(item.id) &&
               picture_of(item, model).has_value();
      });
}

PumpProgress Intel::embedding_by_kind(const kit::App& app) const {
  return count_pictures(
      model_, app,
      [](const records::Library& library, const records::Item& item) {
        return library.embeddings().contains(item.id);
      },
      [](const model::LibraryModel&, const records::Item&) { return true; });
}

}  // namespace intel
