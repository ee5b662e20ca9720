// How far the pumps are through the library, counted afresh by one pass over the current
// snapshot: the picture-bearing items a pump is done with, and those it is still to take.
#include "ui/intel/intel.h"
#include "ui/intel/intel_pumps.h"
#include "ui/model/library_model.h"

namespace intel {

namespace {

// `done` tells an item the pump is through with; `wanted` one it is still to take.
template <class Done, class Wanted>
std::pair<uint64_t, uint64_t> count_pictures(const kit::WeakEntity<model::LibraryModel>& weak,
                                             const kit::App& app, Done done, Wanted wanted) {
  auto handle = weak.upgrade();
  if (!handle) return {0, 0};
  const model::LibraryModel& model = handle.read(app);
  const model::Library& library = *model.library();
  uint64_t finished = 0, total = 0;
  for (const model::ItemPtr& item : library.items()) {
    if (!bears_picture(*item)) continue;
    if (done(library, *item)) {
      ++finished;
      ++total;
    } else if (wanted(model, *item)) {
      ++total;
    }
  }
  return {finished, total};
}

}  // namespace

std::pair<uint64_t, uint64_t> Intel::reading_progress(const kit::App& app) const {
  return count_pictures(
      model_, app,
      [](const model::Library&, const model::Item& item) {
        return item.ocrText.has_value();  // an empty reading counts
      },
      // Only what the reading pump will read: not a file without a thumbnail, nor a picture
      // whose reading failed in this run.
      [this](const model::LibraryModel& model, const model::Item& item) {
        return wants_reading(item, pumps_) && !pumps_.missing.contains(item.id) &&
               picture_of(item, model).has_value();
      });
}

std::pair<uint64_t, uint64_t> Intel::embedding_progress(const kit::App& app) const {
  return count_pictures(
      model_, app,
      [](const model::Library& library, const model::Item& item) {
        return library.embeddings().contains(item.id);
      },
      [](const model::LibraryModel&, const model::Item&) { return true; });
}

}  // namespace intel
