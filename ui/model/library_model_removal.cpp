// Items removed for good: noted in a journal in the background, their rows then deleted a part
// per turn of the event loop, then the files of the rows that went removed in the background a
// part at a time, so that neither the window nor a quit waits for them.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ui/core/count_text.h"
#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"
#include "ui/model/model_notices.h"

namespace model {

namespace {

// What the start did with a journal an earlier run left, a line each.
void log_passed_over(const store::PassedOverJournal& journal) {
  if (journal.set_aside_as) {
    model_log()->warn("set aside the removal journal {} as {}: {}", journal.journal.string(),
                      journal.set_aside_as->filename().string(), journal.why.full());
  } else {
    model_log()->warn("could not act on the removal journal {} (kept for the next start): {}",
                      journal.journal.string(), journal.why.full());
  }
}

void log_report(const store::JournalReport& report) {
  const std::string done =
      fmt::format("finished the emptying noted in {}: removed {} and {}, kept {} an item uses",
                  report.journal.string(), core::count_items(report.rows),
                  count_files(report.files), count_files(report.kept));
  if (report.left) {
    model_log()->warn("{}; left the rest: {}", done, report.left->full());
  } else {
    model_log()->info("{}", done);
  }
}

}  // namespace

void LibraryModel::remove_rows(store::EmptiedTrash emptied, ModelContext& cx, size_t said) {
  if (emptied.unnoted)
    model_log()->warn("could not note the items to remove: {}", emptied.unnoted->full());
  for (const store::PassedOverJournal& journal : emptied.passed_over) log_passed_over(journal);
  emptyings_.push_back({std::move(emptied.rows), said});
  arm_step(&LibraryModel::row_part_armed_, kTrashRowsGapMs, &LibraryModel::remove_row_part, cx);
}

void LibraryModel::note_rows(store::TakenTrash taken, size_t said, ModelContext& cx) {
  auto noting = std::make_shared<store::TakenTrash>(std::move(taken));
  auto emptied = std::make_shared<store::EmptiedTrash>();
  start_job(
      JobKind::NoteRemoval,
      [noting, emptied]() {
        *emptied = store::note_emptying(std::move(*noting));
        return emptied->count;
      },
      [emptied, said](LibraryModel& model, size_t, ModelContext& cx) {
        model.remove_rows(std::move(*emptied), cx, said);
      },
      cx);
}

void LibraryModel::remove_row_part(ModelContext& cx) {
  // The program is ending: the next open deletes the rest.
  if (adds_stopped()) return;
  std::vector<store::FileRemoval> done;
  util::Status deleted = next_row_part(done, cx);
  if (!deleted.ok()) {
    model_log()->warn("could not remove the emptied items: {}", deleted.error().full());
    toast(trash_kept_notice(write_failure_reason(deleted.error())), cx);
    keep_rows();
    cx.notify();
    return;
  }
  for (store::FileRemoval& files : done)
    remove_file_part(std::make_shared<store::FileRemoval>(std::move(files)), cx);
  if (!emptyings_.empty())
    arm_step(&LibraryModel::row_part_armed_, kTrashRowsGapMs, &LibraryModel::remove_row_part, cx);
}

util::Status LibraryModel::next_row_part(std::vector<store::FileRemoval>& done, ModelContext& cx) {
  if (emptyings_.empty()) return {};
  Emptying& oldest = emptyings_.front();
  const size_t back_before = oldest.rows.came_back().size();
  VL_TRY(store_.delete_trash_rows(oldest.rows));
  const std::vector<std::string>& back = oldest.rows.came_back();
  // Items another program took out of the Trash meanwhile show again.
  if (back.size() > back_before) {
    queue_thumbs({back.begin() + static_cast<ptrdiff_t>(back_before), back.end()}, cx);
    cx.notify();
  }
  if (!oldest.rows.done()) return {};
  // Its notice counted them: it is said again with the number that went.
  if (oldest.said > 0 && !back.empty())
    toast(removed_notice(oldest.said - std::min(oldest.said, back.size())), cx);
  done.push_back(store_.file_removal(std::move(oldest.rows)));
  emptyings_.pop_front();
  return {};
}

std::vector<store::FileRemoval> LibraryModel::finish_rows(ModelContext& cx) {
  std::vector<store::FileRemoval> done;
  while (!emptyings_.empty()) {
    util::Status deleted = next_row_part(done, cx);
    if (deleted.ok()) continue;
    model_log()->warn("could not remove the emptied items: {}", deleted.error().full());
    keep_rows();
  }
  return done;
}

void LibraryModel::keep_rows() {
  std::vector<store::TrashRows> kept;
  for (Emptying& emptying : emptyings_) kept.push_back(std::move(emptying.rows));
  emptyings_.clear();
  util::Status shown = store_.keep_trash_rows(std::move(kept));
  if (!shown.ok()) model_log()->warn("could not read the library again: {}", shown.error().full());
}

void LibraryModel::remove_file_part(std::shared_ptr<store::FileRemoval> files, ModelContext& cx) {
  start_job(
      JobKind::RemoveFiles,
      [files, stop = add_stop_]() {
        // Part after part with no turn of the window's thread between them, which at a start
        // is busy with the library's first look-ups and frames; a quit waits for one part.
        size_t removed = 0;
        do {
          removed += files->remove_part();
        } while (!files->done() && !ingest::stop_requested(stop.get()));
        return removed;
      },
      [files](LibraryModel& model, size_t, ModelContext& cx) {
        if (files->done()) {
          for (const store::JournalReport& report : files->reports()) log_report(report);
        } else if (!model.adds_stopped()) {
          model.remove_file_part(files, cx);
        }
      },
      cx);
}

}  // namespace model
