// The files of items removed for good, removed in the background a part at a time, so that
// neither the window nor a quit waits for them.
#include <memory>
#include <optional>
#include <utility>

#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"

namespace model {

void LibraryModel::remove_files(std::optional<store::FileRemoval> files,
                                const std::optional<util::Error>& unnoted, ModelContext& cx) {
  if (unnoted) model_log()->warn("could not note the files to remove: {}", unnoted->full());
  if (!files) return;
  remove_file_part(std::make_shared<store::FileRemoval>(std::move(*files)), cx);
}

void LibraryModel::remove_file_part(std::shared_ptr<store::FileRemoval> files, ModelContext& cx) {
  start_job(
      JobKind::RemoveFiles, [files]() { return files->remove_part(); },
      [files](LibraryModel& model, size_t, ModelContext& cx) {
        if (!files->done() && !model.adds_stopped()) model.remove_file_part(files, cx);
      },
      cx);
}

}  // namespace model
