// The import of a whole Orlith library: the file copy in the background, then the merge.
#include "ui/core/settings.h"
#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"
#include "ui/model/model_notices.h"

namespace model {

namespace {

std::string debug_form(const orlith::CopyReport& report) {
  return "CopyReport { copied: " + std::to_string(report.copied) +
         ", missing: " + std::to_string(report.missing) +
         ", favicons: " + std::to_string(report.favicons) + " }";
}

std::string debug_form(const store::MergeReport& report) {
  return "MergeReport { items: " + std::to_string(report.items) +
         ", collections: " + std::to_string(report.collections) +
         ", tags: " + std::to_string(report.tags) + " }";
}

}  // namespace

// A status already showing, from this import or other work, makes the call do nothing. The status
// set here holds until finish_orlith_import clears it, so a second import cannot start during the
// copy.
void LibraryModel::import_orlith(const fs::path& source, ModelContext& cx) {
  if (status_) return;
  set_status("Importing from Orlith\u2026", cx);
  cx.notify();
  // Taken here so that the background job works on its own copies of both paths and never touches
  // the model or its store.
  fs::path root = store_.root();
  start_job(
      JobKind::OrlithCopy, [source, root]() { return orlith_copy_job(source, root); },
      [source](LibraryModel& model, util::Result<orlith::CopyReport> copy, ModelContext& cx) {
        model.finish_orlith_import(std::move(copy), source, cx);
      },
      cx);
}

void LibraryModel::finish_orlith_import(util::Result<orlith::CopyReport> copy,
                                        const fs::path& source, ModelContext& cx) {
  // Cleared before anything can fail, so that a failed import does not leave the status up and
  // block the next one.
  set_status(std::nullopt, cx);
  // A merged item may have the id of an emptied one whose row is still waiting to go.
  for (store::FileRemoval& files : finish_rows(cx))
    remove_file_part(std::make_shared<store::FileRemoval>(std::move(files)), cx);
  // The merge runs only after a successful copy; a failed copy hands its error on, so the branch
  // below reports both failures alike.
  util::Result<store::MergeReport> merged = copy.ok()
                                                ? store_.merge_orlith(source, copy->renamed)
                                                : util::Result<store::MergeReport>(copy.error());
  if (!merged.ok()) {
    model_log()->warn("orlith import failed: {}", merged.error().full());
    toast(import_failed_notice(merged.error().message()), cx);
    cx.notify();
    return;
  }
  // A merge that is ok implies a copy that is ok, so both can be dereferenced.
  model_log()->info("orlith import: {} {}", debug_form(*copy), debug_form(*merged));
  if (remember_) settings::mark_orlith_imported();
  std::vector<std::string> ids;
  ids.reserve(library()->size());
  // Every item is offered, not just the merged ones: queue_thumbs skips those with a thumbnail in
  // memory or pending.
  for (const records::ItemPtr& item : library()->items()) ids.push_back(item->id);
  queue_thumbs(ids, cx);
  toast(merged->items > 0 ? orlith_imported_notice(merged->items) : std::string(kOrlithAllHere),
        cx);
  cx.notify();
}

}  // namespace model
