// The library model's state, its undo stack, the shared end of every write and its events.
#include "ui/model/library_model.h"

#include "library/util/memory.h"
#include "library/util/sqlite.h"
#include "ui/model/library_model_jobs.h"
#include "ui/model/model_notices.h"

namespace model {

namespace {

Services with_defaults(Services services) {
  if (!services.runner) services.runner = std::make_shared<BackgroundRunner>();
  if (!services.enrich_link) {
    services.enrich_link = [](const fs::path& root, const std::string& address,
                              const std::string& base_name, bool wants_icon) {
      return enrich::enrich_link(root, address, base_name, wants_icon);
    };
  }
  if (!services.fetch) {
    services.fetch = [](const std::string& address, size_t limit,
                        const std::atomic<bool>* stop) {
      enrich::FetchSettings settings;
      settings.stop = stop;
      return enrich::fetch(address, limit, settings);
    };
  }
  return services;
}

}  // namespace

void BackgroundRunner::run(kit::App& app, JobKind, Job job) {
  app.background(std::move(job)).then([](const Completion& done) { done(); });
}

LibraryModel::LibraryModel(store::Store store, thumbs::ThumbCache thumbs, bool remember,
                           Services services)
    : store_(std::move(store)),
      thumbs_(std::move(thumbs)),
      thumb_memo_(std::make_shared<ThumbMemo>()),
      remember_(remember),
      services_(with_defaults(std::move(services))) {}

LibraryModel LibraryModel::create(store::Store store, thumbs::ThumbCache thumbs, bool remember,
                                  ModelContext& cx, Services services, StartWork start) {
  LibraryModel model(std::move(store), std::move(thumbs), remember, std::move(services));
  // Files of adds that a crash or a kill cut short; no add of this model has begun yet.
  ingest::remove_leftovers(model.store_.root(), ingest::referenced_in(model.library()));
  // Emptyings of the Trash that a crash, a kill or a quit cut short; no emptying has begun yet.
  model.left_over_ = model.store_.left_over_emptying();
  if (start == StartWork::Now) model.start_work(cx);
  return model;
}

void LibraryModel::start_work(ModelContext& cx) {
  if (work_started_) return;
  work_started_ = true;
  queue_startup(cx);
}

kit::Entity<LibraryModel> new_library_model(kit::App& app, store::Store store,
                                            thumbs::ThumbCache thumbs, bool remember,
                                            Services services, StartWork start) {
  return app.new_entity<LibraryModel>([&](ModelContext& cx) {
    return LibraryModel::create(std::move(store), std::move(thumbs), remember, cx,
                                std::move(services), start);
  });
}

std::string write_failure_notice(const util::Error& error) {
  if (util::sql::is_busy(error)) return kBusyEditNotice;
  return write_failure_words(error).value_or(error.message());
}

std::shared_ptr<const thumbs::Thumb> LibraryModel::thumb(std::string_view id) const {
  const auto* found = thumb_memo_->find(id);
  return found ? *found : nullptr;
}

bool LibraryModel::file_missing(const records::Item& item) const {
  if (missing_files_.empty() || !item.path) return false;
  const auto found = missing_files_.find(item.id);
  return found != missing_files_.end() && found->second == path_key(item.path);
}

void LibraryModel::note_file(const std::string& id, size_t key, bool there) {
  if (there) {
    if (missing_files_.erase(id) > 0) ++missing_files_changes_;
    return;
  }
  auto [it, added] = missing_files_.try_emplace(id, key);
  if (!added && it->second == key) return;
  it->second = key;
  ++missing_files_changes_;
}

ThumbMemo& LibraryModel::memo_mut() {
  // Readers that took the map keep theirs; the copy shares the unchanged shards.
  if (thumb_memo_.use_count() > 1) thumb_memo_ = std::make_shared<ThumbMemo>(*thumb_memo_);
  return *thumb_memo_;
}

void LibraryModel::job_ended() {
  if (jobs_running_ == 0 || --jobs_running_ > 0) return;
  // Adds are stopped only when the program is ending: its exit gives the memory back, and a
  // trim of a large heap would hold the exit up.
  if (!ingest::stop_requested(add_stop_.get())) util::return_free_memory();
}

void LibraryModel::toast(std::string text, ModelContext& cx) {
  cx.emit(ModelEvent{ModelEvent::Toast{std::move(text)}});
}

void LibraryModel::undo_toast(std::string text, ModelContext& cx) {
  cx.emit(ModelEvent{ModelEvent::UndoToast{std::move(text)}});
}

void LibraryModel::select(std::vector<std::string> ids, ModelContext& cx) {
  cx.emit(ModelEvent{ModelEvent::Select{std::move(ids)}});
}

void LibraryModel::set_status(std::optional<std::string> status, ModelContext&) {
  // Adds waiting for another program's lock say so whenever nothing else is under way.
  if (!status && !held_rows_.empty()) status = kBusyAddStatus;
  status_ = std::move(status);
}

std::optional<uint64_t> LibraryModel::record_undo(const std::string& label,
                                                  const std::vector<std::string>& item_ids,
                                                  const std::vector<std::string>& collection_ids,
                                                  store::ItemParts parts) {
  store::Snapshot snapshot = store_.capture(item_ids, collection_ids, parts);
  if (snapshot.items.empty() && snapshot.collections.empty()) return std::nullopt;
  if (undo_.size() >= kUndoLimit) undo_.pop_front();
  undo_.push_back(UndoEntry{std::move(snapshot), label, ++undo_serial_});
  return undo_serial_;
}

void LibraryModel::undo(ModelContext& cx) {
  while (!undo_.empty()) {
    UndoEntry entry = std::move(undo_.back());
    undo_.pop_back();
    // A step that can no longer change anything (its items removed for good since, or its
    // write failed) is passed over for the one before it.
    const store::RestoreEffect effect = store_.restore_effect(entry.snapshot);
    if (!effect.changes) continue;
    if (report_store_error(store_.restore(entry.snapshot), cx)) {
      toast(undid_notice(entry.label, effect.gone), cx);
    }
    return;
  }
  toast(std::string(kNothingToUndo), cx);
}

std::optional<std::string> write_failure_words(const util::Error& error) {
  if (util::sql::is_full(error)) return std::string(kDiskFull);
  return std::nullopt;
}

std::string write_failure_reason(const util::Error& error) {
  if (util::sql::is_busy(error)) return kBusyReason;
  return write_failure_words(error).value_or(error.message());
}

bool LibraryModel::report_store_error(const util::Status& outcome, ModelContext& cx) {
  if (!outcome.ok()) {
    model_log()->warn("{}", outcome.error().full());
    toast(write_failure_notice(outcome.error()), cx);
  }
  cx.notify();
  return outcome.ok();
}

}  // namespace model
