// The library model's writes of machine results: a picture's reading, its image embedding and an
// AI description. None takes an undo step; each writes through the Store and ends with
// `report_store_error`, which shows a failure and tells the observers.
#include "ui/model/library_model.h"

namespace model {

void LibraryModel::store_reading(const std::string& id, const std::string& text,
                                 const std::vector<std::string>& labels, ModelContext& cx) {
  report_store_error(store_.set_reading(id, text, labels), cx);
}

void LibraryModel::store_labels(const std::string& id, const std::vector<std::string>& labels,
                                ModelContext& cx) {
  if (!library()->item(id)) return;  // removed while it was labelled
  report_store_error(store_.add_ai_tags(id, labels), cx);
}

void LibraryModel::store_embedding(const std::string& id, const std::vector<float>& vector,
                                   ModelContext& cx) {
  report_store_error(store_.set_embedding(id, vector), cx);
}

void LibraryModel::store_description(const std::string& id, const std::string& caption,
                                     const std::vector<std::string>& tags, ModelContext& cx) {
  util::Status written = store_.set_caption(id, caption);
  // The tags only with their caption.
  if (written.ok()) written = store_.add_ai_tags(id, tags);
  report_store_error(written, cx);
}

}  // namespace model
