// Items removed for good: their rows deleted a part per turn of the event loop, then the files of
// the rows that went removed in the background a part at a time, so that neither the window nor
// a quit waits for them.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"

namespace model {

void LibraryModel::remove_rows(store::EmptiedTrash emptied, ModelContext& cx) {
  if (emptied.unnoted)
    model_log()->warn("could not note the items to remove: {}", emptied.unnoted->full());
  emptyings_.push_back(std::move(emptied.rows));
  arm_step(&LibraryModel::row_part_armed_, kTrashRowsGapMs, &LibraryModel::remove_row_part, cx);
}

void LibraryModel::remove_row_part(ModelContext& cx) {
  // The program is ending: the next open deletes the rest.
  if (adds_stopped()) return;
  std::vector<store::FileRemoval> done;
  util::Status deleted = next_row_part(done);
  if (!deleted.ok()) {
    model_log()->warn("could not remove the emptied items: {}", deleted.error().full());
    toast(write_failure_notice(deleted.error()), cx);
    emptyings_.clear();
    cx.notify();
    return;
  }
  for (store::FileRemoval& files : done)
    remove_file_part(std::make_shared<store::FileRemoval>(std::move(files)), cx);
  if (!emptyings_.empty())
    arm_step(&LibraryModel::row_part_armed_, kTrashRowsGapMs, &LibraryModel::remove_row_part, cx);
}

util::Status LibraryModel::next_row_part(std::vector<store::FileRemoval>& done) {
  if (emptyings_.empty()) return {};
  store::TrashRows& oldest = emptyings_.front();
  VL_TRY(store_.delete_trash_rows(oldest));
  if (!oldest.done()) return {};
  done.push_back(store_.file_removal(std::move(oldest)));
  emptyings_.pop_front();
  return {};
}

std::vector<store::FileRemoval> LibraryModel::finish_rows() {
  std::vector<store::FileRemoval> done;
  while (!emptyings_.empty()) {
    util::Status deleted = next_row_part(done);
    if (deleted.ok()) continue;
    model_log()->warn("could not remove the emptied items: {}", deleted.error().full());
    emptyings_.clear();
  }
  return done;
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
