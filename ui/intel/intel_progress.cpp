// How far the pumps are through the library: the picture-bearing items, those read and those
// embedded, counted afresh by one pass over the current snapshot.
#include "ui/intel/intel.h"
#include "ui/model/library_model.h"

namespace intel {

namespace {

// Items that have a picture to read or embed, now or once their thumbnail exists: live images
// and links with a stored file, and live videos and files. Hidden items count.
bool picture_bearing(const model::Item& item) {
  if (!item.live()) return false;
  switch (item.kind) {
    case model::ItemKind::Image:
    case model::ItemKind::Link:
      return item.filePath.has_value();
    case model::ItemKind::Video:
    case model::ItemKind::File:
      return true;
    default:
      return false;
  }
}

template <class Done>
std::pair<uint64_t, uint64_t> count_pictures(const kit::WeakEntity<model::LibraryModel>& weak,
                                             const kit::App& app, Done done) {
  auto model = weak.upgrade();
  if (!model) return {0, 0};
  const model::LibraryPtr& library = model.read(app).library();
  uint64_t finished = 0, total = 0;
  for (const model::ItemPtr& item : library->items()) {
    if (!picture_bearing(*item)) continue;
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
