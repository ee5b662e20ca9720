// How far the pumps are through the library: the picture-bearing items, those read and those
// embedded, counted afresh by one pass over the current snapshot.
#include "ui/intel/intel.h"
#include "ui/intel/intel_pumps.h"
#include "ui/model/library_model.h"

namespace intel {

namespace {

template <class Done>
std::pair<uint64_t, uint64_t> count_pictures(const kit::WeakEntity<model::LibraryModel>& weak,
                                             const kit::App& app, Done done) {
  auto model = weak.upgrade();
  if (!model) return {0, 0};
  const model::LibraryPtr& library = model.read(app).library();
  uint64_t finished = 0, total = 0;
  for (const model::ItemPtr& item : library->items()) {
    if (!bears_picture(*item)) continue;
    ++total;
    finished += done(*library, *item) ? 1 : 0;
  }
  return {finished, total};
}

}  // namespace

std::pair<uint64_t, uint64_t> Intel::reading_progress(const kit::App& app) const {
  return count_pictures(model_, app, [](const model::Library&, const model::Item& item) {
    return item.ocrText.has_value();  // an empty reading counts
  });
}

std::pair<uint64_t, uint64_t> Intel::embedding_progress(const kit::App& app) const {
  return count_pictures(model_, app, [](const model::Library& library, const model::Item& item) {
    return library.embeddings().contains(item.id);
  });
}

}  // namespace intel
