// The library model's adding paths: drops and pastes, addresses, texts, files and folders,
// picture bytes, picture downloads and screenshots.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "library/util/clock.h"
#include "library/util/sqlite.h"
#include "library/util/unicode.h"
#include "ui/core/count_text.h"
#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"
#include "ui/model/model_notices.h"

namespace model {

namespace {

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"" + names[i] + "\"";
  }
  return out + "]";
}

// "Screenshot 2026-03-04 at 09.05.07.png" for the local time now.
std::string screenshot_file_name() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "Screenshot %Y-%m-%d at %H.%M.%S.png", &local);
  return text;
}

// Files staged by each worker in one part of an import; each part's rows are written as
// soon as it is staged.
constexpr size_t kFilesPerWorker = 2;
// At most this many files of one import are copied at once: more only queue on the disk.
constexpr size_t kMaxImportWorkers = 8;

}  // namespace

// What one import has done so far, kept on the main thread across its parts.
struct ImportTally {
  std::vector<std::string> new_ids;
  uint64_t duplicates = 0;
  uint64_t failed = 0;
  uint64_t missing = 0;
  uint64_t changed = 0;
  uint64_t hidden = 0;
  uint64_t unsaved = 0;
  uint64_t linked_folders = 0;
  uint64_t left_out = 0;
  bool more_left_out = false;
  size_t walk_files = 0;  // the most files the walk of the folders takes
  bool nothing_found = false;
  std::set<std::string> reasons;  // the causes named by the parts that failed
  bool unexplained = false;       // some failure had no named cause

  void count_failure(std::optional<std::string> reason) {
    if (reason)
      reasons.insert(std::move(*reason));
    else
      unexplained = true;
  }
  // The batch's counts and causes; its rows are counted as they are written.
  void add_counts(const ImportBatch& batch) {
    duplicates += batch.duplicates;
    failed += batch.failed;
    missing += batch.missing;
    changed += batch.changed;
    hidden += batch.hidden;
    unsaved += batch.unsaved;
    linked_folders += batch.linked_folders;
    left_out += batch.left_out;
    more_left_out = more_left_out || batch.more_left_out;
    nothing_found = nothing_found || batch.nothing_found;
    if (batch.failed + batch.unsaved > 0) count_failure(batch.reason);
  }
};

namespace {

// The notice of a finished import, from its counts, with why its thumbnails can't be saved now.
std::optional<std::string> notice_of(const ImportTally& tally,
                                     std::optional<std::string> thumbnails_refused) {
  const bool failures = tally.failed + tally.unsaved > 0;
  return import_notice(ImportSummary{
      .added = tally.new_ids.size(),
      .duplicates = tally.duplicates,
      .failed = tally.failed,
      .missing = tally.missing,
      .changed = tally.changed,
      .unsaved = tally.unsaved,
      .hidden = tally.hidden,
      .linked_folders = tally.linked_folders,
      .left_out = tally.left_out,
      .more_left_out = tally.more_left_out,
      .walk_files = tally.walk_files,
      .nothing_found = tally.nothing_found,
      .reason = failures && !tally.unexplained && tally.reasons.size() == 1
                    ? std::optional<std::string>(*tally.reasons.begin())
                    : std::nullopt,
      .thumbnails_refused = std::move(thumbnails_refused),
  });
}

// Writes one staged item's row, then drops its temporary name; an item whose content arrived
// meanwhile, or whose row fails, loses its file instead. False, with the row unwritten and the
// file as it was, when another program holds the database.
bool write_row(store::Store& store, const records::NewItem& item,
               const LibraryModel::Target& target, ImportTally& tally) {
  const fs::path& root = store.root();
  if (item.fileHash) {
    auto known = store.has_live_content(*item.fileHash);
    if (known.ok() && *known) {
      // Another job added the same content meanwhile: drop this copy.
      ingest::discard_file(root, item);
      ++tally.duplicates;
      return true;
    }
  }
  util::Status inserted = store.insert_item(item, target);
  if (!inserted.ok() && util::sql::is_busy(inserted.error())) {
    model_log()->warn("could not save item yet: {}", inserted.error().full());
    return false;
  }
  if (!inserted.ok()) {
    model_log()->warn("could not save item: {}", inserted.error().full());
    ingest::discard_file(root, item);
    ++tally.unsaved;
    tally.count_failure(write_failure_words(inserted.error()));
    return true;
  }
  ingest::settle_file(root, item);
  tally.new_ids.push_back(item.id);
  return true;
}

// Writes the rows of a batch's staged items in order. From the first row that meets another
// program's lock on, the items are held, as are all of them while earlier ones are: each
// try would stop the main thread for the whole busy wait.
void insert_batch(store::Store& store, ImportBatch& batch, const LibraryModel::Target& target,
                  ImportTally& tally, std::vector<HeldRow>& held) {
  for (records::NewItem& item : batch.added) {
    if (held.empty() && write_row(store, item, target, tally)) continue;
    held.push_back(HeldRow{std::move(item), target});
  }
}

}  // namespace

ImportBatch import_paths_job(ImportRun& run) {
  ImportBatch batch;
  if (!run.expanded) {
    run.expanded = true;
    ingest::CollectedFiles collected =
        ingest::gather_files(std::vector<fs::path>(run.paths.begin(), run.paths.end()), run.walk);
    run.files = std::move(collected.files);
    run.found.store(run.files.size(), std::memory_order_relaxed);
    batch.nothing_found = run.files.empty();
    batch.failed = collected.unreadable;
    batch.missing = collected.missing;
    batch.hidden = collected.hidden;
    if (collected.unreadable > 0)
      model_log()->warn("could not add {}: neither a folder nor a file that can be read",
                        count_files(collected.unreadable));
    if (collected.missing > 0)
      model_log()->warn("could not add {}: nothing is there", count_files(collected.missing));
    batch.linked_folders = collected.linked_folders;
    if (collected.linked_folders > 0)
      model_log()->info("left out {}: links are not followed",
                        count_files(collected.linked_folders, "linked folder"));
    batch.left_out = collected.left_out_files();
    batch.more_left_out = collected.more_left_out();
    for (const auto& folder : collected.left_out) {
      const std::string files = folder.files == 0 ? "the files"
                                : folder.more     ? "more than " + count_files(folder.files)
                                                  : count_files(folder.files);
      model_log()->warn("left out {} of {}: at most {} are added at a time", files,
                        folder.folder.string(), core::count_text(run.walk.files));
    }
    // Looked up in the snapshot, not copied: a copy of a large library's hashes per import
    // would cost memory that the worker's heap keeps.
    run.library_hashes = run.library->sorted_live_hashes();
  }
  size_t count = std::min(run.files.size() - run.next, run.workers * kFilesPerWorker);
  std::span<const fs::path> part(run.files.data() + run.next, count);
  run.next += count;
  const thumbs::ThumbCache& cache = run.thumbs;
  // The workers' first thumbnail that the cache refused to keep.
  std::mutex refusal_lock;
  std::optional<util::Error> refusal;
  auto thumbnail = [&](const fs::path& root, const records::NewItem& item) {
    if (item.kind != records::ItemKind::Image || !item.filePath) return;
    // The queue tries a failed one again; a stop ends the decode part-way.
    util::Result<thumbs::Thumb> made =
        cache.generate(root / "items" / *item.filePath, run.stop.get());
    if (made.ok() || !cache_refused_notice(made.error().code(), cache.dir.string())) return;
    std::lock_guard<std::mutex> hold(refusal_lock);
    if (!refusal) refusal = std::move(made).error();
  };
  std::vector<ingest::StagedOutcome> outcomes = ingest::stage_files(
      run.root, part, run.known, run.workers, run.copy, thumbnail,
      [&run](const std::string& hash) {
        return std::binary_search(run.library_hashes.begin(), run.library_hashes.end(), hash);
      },
      run.stop.get());
  if (ingest::stop_requested(run.stop.get())) {
    // No row of this import will be written: what this part copied goes again.
    for (const ingest::StagedOutcome& outcome : outcomes)
      if (auto* item = std::get_if<records::NewItem>(&outcome))
        ingest::discard_file(run.root, *item);
    run.next = run.files.size();
    run.library_hashes = {};
    return batch;
  }
  std::set<std::string> reasons;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (auto* failure = std::get_if<ingest::AddFailure>(&outcomes[i])) {
      model_log()->warn("could not add {}: {}", part[i].string(), failure->error.full());
      if (failure->at == ingest::FailedAt::Library) {
        ++batch.unsaved;
        reasons.insert(write_failed_reason(failure->error.code(), (run.root / "items").string()));
      } else if (failure->at == ingest::FailedAt::Changed) {
        ++batch.changed;
      } else if (failure->error.code() == ENOENT) {
        ++batch.missing;  // gone since the folders were listed
      } else {
        ++batch.failed;
      }
    } else if (std::holds_alternative<ingest::Duplicate>(outcomes[i])) {
      ++batch.duplicates;
    } else {
      // The workers finish in any order; the items are added in the files' order.
      auto& item = std::get<records::NewItem>(outcomes[i]);
      double now = util::now_seconds();
      if (item.createdAt == item.addedAt) item.createdAt = now;
      item.addedAt = now;
      batch.added.push_back(std::move(item));
    }
  }
  if (batch.failed == 0 && reasons.size() == 1) batch.reason = *reasons.begin();
  batch.cache_refusal = std::move(refusal);
  if (run.done()) run.library_hashes = {};
  return batch;
}

void LibraryModel::add_drop(desktop::drop::DropPayload payload, const Target& target,
                            ModelContext& cx) {
  model_log()->info("drop: {}", quoted_list(payload.types));
  if (!payload.paths.empty()) {
    add_paths(payload.paths, target, cx);
    return;
  }
  if (payload.html) {
    std::optional<desktop::drop::HtmlImage> image = desktop::drop::first_image(*payload.html);
    if (auto* address = image ? std::get_if<std::string>(&*image) : nullptr) {
      auto parsed = url::parse(*address);
      if (!parsed) return;
      std::optional<std::string> source;
      if (payload.url && *payload.url != *address) source = payload.url;
      add_image_url(*parsed, source, payload.url_name, target, cx);
      return;
    }
    if (auto* bytes = image ? std::get_if<std::vector<uint8_t>>(&*image) : nullptr) {
      add_image_bytes(std::move(*bytes), "Dropped Image", payload.url, target, cx);
      return;
    }
  }
  if (payload.image) {
    add_image_bytes(std::move(*payload.image), "Dropped Image", payload.url, target, cx);
    return;
  }
  if (payload.url) {
    if (auto address = ingest::parse_web_url(*payload.url)) {
      add_url(*address, payload.url_name, target, cx);
      return;
    }
  }
  if (payload.text) {
    if (auto address = ingest::parse_web_url(*payload.text)) {
      add_url(*address, std::nullopt, target, cx);
    } else {
      add_text(*payload.text, std::nullopt, target, cx);
    }
  }
}

void LibraryModel::add_url(const url::Url& address, const std::optional<std::string>& title,
                           const Target& target, ModelContext& cx) {
  const std::string& text = address.href();
  records::LibraryPtr lib = library();
  for (const records::ItemPtr& item : lib->items()) {
    if (item->live() && item->sourceURL == text) {
      select({item->id}, cx);
      toast(std::string(kAlreadyInLibrary), cx);
      return;
    }
  }
  if (ingest::url_looks_like_image(address)) {
    add_image_url(address, std::nullopt, title, target, cx);
  } else {
    add_link(text, title, target, cx);
  }
}

void LibraryModel::add_link(const std::string& address, const std::optional<std::string>& title,
                            const Target& target, ModelContext& cx) {
  auto id = insert_new(ingest::new_link(address, title), target, std::string(kSavedTheLink), cx);
  if (!id) return;
  enrich_queue_.emplace_back(*id, address);
  pump_enrichment(cx);
}

std::optional<std::string> LibraryModel::insert_new(records::NewItem item, const Target& target,
                                                    const std::optional<std::string>& label,
                                                    ModelContext& cx) {
  std::string id = item.id;
  util::Status inserted = store_.insert_item(item, target);
  if (!inserted.ok()) {
    report_store_error(inserted, cx);
    return std::nullopt;
  }
  select({id}, cx);
  if (label) toast(*label, cx);
  cx.notify();
  return id;
}

std::optional<std::string> LibraryModel::add_text(const std::string& text,
                                                  const std::optional<std::string>& source,
                                                  const Target& target, ModelContext& cx) {
  records::NewItem item = ingest::new_text(text, source);
  if (util::unicode::trim(text).empty()) {
    item.title.reset();
    item.note.reset();
    return insert_new(std::move(item), target, std::nullopt, cx);
  }
  return insert_new(std::move(item), target, std::string(kAddedANote), cx);
}

void LibraryModel::add_paths(const std::vector<std::string>& paths, const Target& target,
                             ModelContext& cx) {
  if (paths.empty() || adds_stopped()) return;
  auto run = std::make_shared<ImportRun>();
  run->root = store_.root();
  run->paths = paths;
  run->stop = add_stop_;
  run->found.store(paths.size(), std::memory_order_relaxed);
  imports_.push_back(run);
  run->library = library();  // its hashes are gathered off the main thread
  run->thumbs = thumbs_;
  run->copy = services_.copy_file;
  run->walk = services_.walk;
  run->workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxImportWorkers);
  set_status("Adding to your library\u2026", cx);
  cx.notify();
  auto tally = std::make_shared<ImportTally>();
  tally->walk_files = run->walk.files;
  start_job(
      JobKind::Import, [run]() { return import_paths_job(*run); },
      [run, tally, target](LibraryModel& model, ImportBatch batch, ModelContext& cx) {
        model.continue_import(run, tally, std::move(batch), target, cx);
      },
      cx);
}

void LibraryModel::continue_import(std::shared_ptr<ImportRun> run,
                                   std::shared_ptr<ImportTally> tally, ImportBatch batch,
                                   const Target& target, ModelContext& cx) {
  if (adds_stopped()) {
    drop_copies(batch.added);
    return;
  }
  bool more = !run->done();
  run->settled = run->next;  // read before the next part takes the run
  if (more) {
    // The next part is copied while this part's rows are written.
    start_job(
        JobKind::Import, [run]() { return import_paths_job(*run); },
        [run, tally, target](LibraryModel& model, ImportBatch next, ModelContext& cx) {
          model.continue_import(run, tally, std::move(next), target, cx);
        },
        cx);
  }
  size_t before = tally->new_ids.size();
  tally->add_counts(batch);
  insert_batch(store_, batch, target, *tally, held_rows_);
  await_held_rows(cx);
  // Known before the part's thumbnails are queued, which then wait for room.
  if (batch.cache_refusal) cache_refused(*batch.cache_refusal, cx);
  queue_thumbs({tally->new_ids.begin() + static_cast<ptrdiff_t>(before), tally->new_ids.end()}, cx);
  if (more) {
    cx.notify();
    return;
  }
  std::erase(imports_, run);
  set_status(std::nullopt, cx);
  announce_import(*tally, cx);
}

void LibraryModel::announce_import(const ImportTally& tally, ModelContext& cx) {
  // The new items' cards stay blank while the cache refuses their thumbnails: the notice says
  // why, and so tells the windows of a refusal a busy notice hid.
  std::optional<std::string> refusal = tally.new_ids.empty() ? std::nullopt : cache_refusal_;
  if (refusal) cache_causes_[*refusal] = true;
  auto notice = notice_of(tally, std::move(refusal));
  if (!tally.new_ids.empty()) select(tally.new_ids, cx);
  if (notice) toast(*notice, cx);
  cx.notify();
}

void LibraryModel::add_image_bytes(std::vector<uint8_t> bytes, const std::string& name,
                                   const std::optional<std::string>& source, const Target& target,
                                   ModelContext& cx) {
  if (adds_stopped()) return;
  fs::path root = store_.root();
  ++picture_adds_;
  start_job(
      JobKind::Import,
      [root, bytes = std::move(bytes), name, source, lib = library(), stop = add_stop_]() {
        return image_bytes_job(root, bytes, name, source, *lib, *stop);
      },
      [target](LibraryModel& model, ImportBatch batch, ModelContext& cx) {
        --model.picture_adds_;
        model.finish_import(std::move(batch), target, cx);
      },
      cx);
}

void LibraryModel::add_image_url(const url::Url& address, const std::optional<std::string>& source,
                                 const std::optional<std::string>& title, const Target& target,
                                 ModelContext& cx) {
  if (adds_stopped()) return;
  fs::path root = store_.root();
  std::string text = address.href();
  std::optional<std::string> kept_title = title ? ingest::plausible_title(*title) : std::nullopt;
  std::string name = kept_title ? *kept_title : ingest::url_file_stem(address);
  ++picture_adds_;
  start_job(
      JobKind::Download,
      [fetch = services_.fetch, text, root, name, source, lib = library(), stop = add_stop_]() {
        return download_image_job(fetch, text, root, name, source, *lib, *stop);
      },
      [text, target, kept_title](LibraryModel& model, DownloadOutcome outcome, ModelContext& cx) {
        --model.picture_adds_;
        model.finish_download(std::move(outcome), text, target, kept_title, cx);
      },
      cx);
  set_status("Downloading\u2026", cx);
  cx.notify();
}

void LibraryModel::capture_screenshot(const Target& target, ModelContext& cx) {
  if (adds_stopped()) return;
  fs::path root = store_.root();
  std::string file_name = screenshot_file_name();
  start_job(
      JobKind::Screenshot,
      [capture = services_.capture, temp = services_.temp_dir, file_name, root, lib = library(),
       stop = add_stop_]() { return screenshot_job(capture, temp, file_name, root, *lib, *stop); },
      [target](LibraryModel& model, util::Result<ScreenshotOutcome> result, ModelContext& cx) {
        model.finish_screenshot(std::move(result), target, cx);
      },
      cx);
}

void LibraryModel::finish_download(DownloadOutcome outcome, const std::string& address,
                                   const Target& target, const std::optional<std::string>& title,
                                   ModelContext& cx) {
  if (adds_stopped()) {
    if (auto* picture = std::get_if<DownloadOutcome::Picture>(&outcome.value))
      drop_copies(picture->batch.added);
    return;
  }
  set_status(std::nullopt, cx);
  if (auto* failed = std::get_if<DownloadOutcome::Failed>(&outcome.value)) {
    model_log()->warn("could not download {}: {}", address, failed->error.full());
    toast(std::string(kImageNotDownloaded), cx);
    cx.notify();
  } else if (std::holds_alternative<DownloadOutcome::NotAPicture>(outcome.value)) {
    add_link(address, title, target, cx);
  } else {
    finish_import(std::move(std::get<DownloadOutcome::Picture>(outcome.value).batch), target, cx);
  }
}

void LibraryModel::finish_screenshot(util::Result<ScreenshotOutcome> result, const Target& target,
                                     ModelContext& cx) {
  if (adds_stopped()) {
    if (result.ok()) drop_copies(result->batch.added);
    return;
  }
  if (!result.ok()) {
    model_log()->warn("screenshot failed: {}", result.error().full());
    toast(std::string(kCaptureCancelled), cx);
    return;
  }
  if (result->no_tool) {
    model_log()->warn("screenshot failed: no portal and no capture tool");
    toast(std::string(kNoScreenshotTool), cx);
    return;
  }
  ImportBatch& batch = result->batch;
  if (batch.added.empty() && batch.duplicates == 0) return;
  finish_import(std::move(batch), target, cx);
}

void LibraryModel::finish_import(ImportBatch batch, const Target& target, ModelContext& cx) {
  if (adds_stopped()) {
    drop_copies(batch.added);
    return;
  }
  set_status(std::nullopt, cx);
  ImportTally tally;
  tally.add_counts(batch);
  insert_batch(store_, batch, target, tally, held_rows_);
  await_held_rows(cx);
  queue_thumbs(tally.new_ids, cx);
  announce_import(tally, cx);
}

void LibraryModel::await_held_rows(ModelContext& cx) {
  if (held_rows_.empty() || held_retry_armed_) return;
  if (held_tries_ == 0) {
    held_since_ = cx.app().now();
    model_log()->warn("the library is busy in another program: {} held",
                      core::count_items(held_rows_.size()));
  }
  set_status(status_, cx);  // shows the wait when nothing else is going on
  // The next try comes after twice the last wait, no later than when the adds are given up.
  double wait = std::min(kBusyRetryFirstMs * std::pow(2.0, held_tries_), kBusyRetryLongestMs);
  double left = kBusyRetryGiveUpMs - kit::to_milliseconds(cx.app().now() - held_since_);
  wait = std::clamp(left, 0.0, wait);
  held_retry_armed_ = true;
  cx.spawn([wait](kit::WeakEntity<LibraryModel> weak, kit::App& app) -> kit::Task {
      co_await app.timer(kit::milliseconds(wait));
      weak.update(app, [](LibraryModel& model, ModelContext& cx) { model.retry_held_rows(cx); });
    }).detach();
}

void LibraryModel::retry_held_rows(ModelContext& cx) {
  held_retry_armed_ = false;
  ++held_tries_;
  std::vector<HeldRow> rows = std::exchange(held_rows_, {});
  ImportTally tally;
  // A short wait per try, as the main thread waits with it; never longer than the usual one.
  const std::chrono::milliseconds usual_wait = store_.busy_wait();
  (void)store_.set_busy_wait(std::min(kBusyRetryWait, usual_wait));
  size_t written = 0;
  while (written < rows.size() &&
         write_row(store_, rows[written].item, rows[written].target, tally))
    ++written;
  (void)store_.set_busy_wait(usual_wait);
  held_rows_.assign(std::make_move_iterator(rows.begin() + static_cast<ptrdiff_t>(written)),
                    std::make_move_iterator(rows.end()));

  bool given_up = !held_rows_.empty() &&
                  kit::to_milliseconds(cx.app().now() - held_since_) >= kBusyRetryGiveUpMs;
  if (given_up) {
    model_log()->warn("gave up adding {}: the library stayed busy in another program",
                      core::count_items(held_rows_.size()));
    for (const HeldRow& row : held_rows_) {
      ingest::discard_file(store_.root(), row.item);
      ++tally.unsaved;
      tally.count_failure(std::string(kBusyReason));
    }
    held_rows_.clear();
  }
  if (held_rows_.empty()) {
    held_tries_ = 0;
    if (status_ == kBusyAddStatus) set_status(std::nullopt, cx);
  }
  queue_thumbs(tally.new_ids, cx);
  announce_import(tally, cx);
  await_held_rows(cx);
}

size_t LibraryModel::adds_left() const {
  if (adds_stopped()) return 0;
  size_t left = held_rows_.size() + picture_adds_;
  for (const auto& run : imports_) left += run->files_left();
  return left;
}

void LibraryModel::stop_adds(ModelContext& cx) {
  if (adds_stopped()) return;
  const size_t left = adds_left();
  add_stop_->store(true, std::memory_order_relaxed);
  if (left > 0) model_log()->info("adding stopped: {} left out", core::count_items(left));
  imports_.clear();  // their running parts remove their copies; their completions too
  std::vector<records::NewItem> held;
  for (HeldRow& row : held_rows_) held.push_back(std::move(row.item));
  held_rows_.clear();
  held_tries_ = 0;
  drop_copies(held);
  // Nothing new starts either: it would only hold the quit up.
  while (auto queued = thumb_queue_.take()) thumbs_pending_.erase(queued->first);
  enrich_queue_.clear();
  set_status(std::nullopt, cx);
  cx.notify();
}

kit::Future<kit::Unit> LibraryModel::adds_ended() {
  if (add_jobs_ == 0) return kit::ready_future(kit::Unit{});
  adds_ended_.emplace_back();
  return adds_ended_.back().future();
}

void LibraryModel::add_job_ended() {
  if (add_jobs_ == 0 || --add_jobs_ > 0) return;
  for (const kit::Promise<kit::Unit>& waiting : std::exchange(adds_ended_, {}))
    waiting.resolve(kit::Unit{});
}

void LibraryModel::drop_copies(const std::vector<records::NewItem>& items) {
  for (const records::NewItem& item : items) ingest::discard_file(store_.root(), item);
}

}  // namespace model
