// Items removed for good: their rows deleted a part per turn of the event loop, then the files of
// the rows that went removed in the background a part at a time, so that neither the window nor
// a quit waits for them.
#include <memory>
#include <optional>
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

void LibraryModel::remove_rows(store::EmptiedTrash emptied, ModelContext& cx) {
  if (emptied.unnoted)
    model_log()->warn("could not note the items to remove: {}", emptied.unnoted->full());
  for (const store::PassedOverJournal& journal : emptied.passed_over) log_passed_over(journal);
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
