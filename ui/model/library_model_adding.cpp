// The library model's adding paths: drops and pastes, addresses, texts, files and folders,
// picture bytes, picture downloads and screenshots.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <thread>

#include <sqlite3.h>

#include "library/util/clock.h"
#include "library/util/unicode.h"
#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"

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

std::string count_files(uint64_t n) {
  return n == 1 ? "1 file" : std::to_string(n) + " files";
}

std::string count_linked_folders(uint64_t n) {
  return n == 1 ? "1 linked folder" : std::to_string(n) + " linked folders";
}

// Files staged by each worker in one part of an import; each part's rows are written as
// soon as it is staged.
constexpr size_t kFilesPerWorker = 2;
// At most this many files of one import are copied at once: more only queue on the disk.
constexpr size_t kMaxImportWorkers = 8;

// The reason a write into the library failed, for the notice.
std::string write_reason(int err, const fs::path& root) {
  if (err == ENOSPC || err == EDQUOT) return "The disk is full";
  return "The library's folder " + (root / "items").string() + " can't be written";
}

// The reason a row could not be written, when it names one.
std::optional<std::string> row_reason(const util::Error& error) {
  if ((error.code() & 0xff) == SQLITE_FULL) return "The disk is full";
  return std::nullopt;
}

}  // namespace

// What one import has done so far, kept on the main thread across its parts.
struct ImportTally {
  std::vector<std::string> new_ids;
  uint64_t duplicates = 0;
  uint64_t failed = 0;
  uint64_t unsaved = 0;
  uint64_t linked_folders = 0;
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
    unsaved += batch.unsaved;
    linked_folders += batch.linked_folders;
    nothing_found = nothing_found || batch.nothing_found;
    if (batch.failed + batch.unsaved > 0) count_failure(batch.reason);
  }
};

namespace {

// The notice of a finished import: its parts joined by " · ", or nothing.
std::optional<std::string> import_notice(const ImportTally& tally) {
  std::vector<std::string> parts;
  size_t added = tally.new_ids.size();
  if (added == 1) parts.push_back("Added to your library");
  if (added > 1) parts.push_back("Added " + std::to_string(added) + " items");
  if (tally.duplicates > 0) {
    parts.push_back(added > 0 ? std::to_string(tally.duplicates) + " already here"
                              : "Already in your library");
  }
  if (tally.failed > 0) parts.push_back(count_files(tally.failed) + " couldn't be read");
  if (tally.unsaved > 0) parts.push_back(count_files(tally.unsaved) + " couldn't be added");
  if (tally.failed + tally.unsaved > 0 && !tally.unexplained && tally.reasons.size() == 1)
    parts.push_back(*tally.reasons.begin());
  if (tally.linked_folders > 0)
    parts.push_back(count_linked_folders(tally.linked_folders) + " skipped");
  if (parts.empty() && tally.nothing_found) parts.push_back("That Folder Is Empty");
  if (parts.empty()) return std::nullopt;
  std::string text = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += " \u00b7 " + parts[i];
  return text;
}

// Writes the rows of a batch's staged items in order, then drops their temporary names;
// an item whose content arrived meanwhile, or whose row fails, loses its file instead.
void insert_batch(store::Store& store, ImportBatch& batch, const LibraryModel::Target& target,
                  ImportTally& tally) {
  const fs::path& root = store.root();
  for (ingest::NewItem& item : batch.added) {
    if (item.fileHash) {
      auto known = store.has_live_content(*item.fileHash);
      if (known.ok() && *known) {
        // Another job added the same content meanwhile: drop this copy.
        ingest::discard_file(root, item);
        ++tally.duplicates;
        continue;
      }
    }
    util::Status inserted = store.insert_item(item, target);
    if (!inserted.ok()) {
      model_log()->warn("could not save item: {}", inserted.error().full());
      ingest::discard_file(root, item);
      ++tally.unsaved;
      tally.count_failure(row_reason(inserted.error()));
      continue;
    }
    ingest::settle_file(root, item);
    tally.new_ids.push_back(item.id);
  }
}

}  // namespace

ImportBatch import_paths_job(ImportRun& run) {
  ImportBatch batch;
  if (!run.expanded) {
    run.expanded = true;
    ingest::CollectedFiles collected =
        ingest::gather_files(std::vector<fs::path>(run.paths.begin(), run.paths.end()));
    run.files = std::move(collected.files);
    batch.nothing_found = run.files.empty();
    batch.failed = collected.unreadable;
    batch.linked_folders = collected.linked_folders;
    if (collected.unreadable > 0)
      model_log()->warn("could not add {}: neither a folder nor a file that can be read",
                        count_files(collected.unreadable));
    if (collected.linked_folders > 0)
      model_log()->info("left out {}: links are not followed",
                        count_linked_folders(collected.linked_folders));
    // Looked up in the snapshot, not copied: a copy of a large library's hashes per import
    // would cost memory that the worker's heap keeps.
    run.library_hashes = run.library->sorted_live_hashes();
  }
  size_t count = std::min(run.files.size() - run.next, run.workers * kFilesPerWorker);
  std::span<const fs::path> part(run.files.data() + run.next, count);
  run.next += count;
  const thumbs::ThumbCache& cache = run.thumbs;
  auto thumbnail = [&cache](const fs::path& root, const ingest::NewItem& item) {
    if (item.kind != ItemKind::Image || !item.filePath) return;
    (void)cache.generate(root / "items" / *item.filePath);  // the queue tries again
  };
  std::vector<ingest::StagedOutcome> outcomes =
      ingest::stage_files(run.root, part, run.known, run.workers, run.copy, thumbnail,
                          [&run](const std::string& hash) {
                            return std::binary_search(run.library_hashes.begin(),
                                                      run.library_hashes.end(), hash);
                          });
  std::set<std::string> reasons;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (auto* failure = std::get_if<ingest::AddFailure>(&outcomes[i])) {
      model_log()->warn("could not add {}: {}", part[i].string(), failure->error.full());
      if (failure->at == ingest::FailedAt::Library) {
        ++batch.unsaved;
        reasons.insert(write_reason(failure->error.code(), run.root));
      } else {
        ++batch.failed;
      }
    } else if (std::holds_alternative<ingest::Duplicate>(outcomes[i])) {
      ++batch.duplicates;
    } else {
      // The workers finish in any order; the items are added in the files' order.
      auto& item = std::get<ingest::NewItem>(outcomes[i]);
      double now = util::now_seconds();
      if (item.createdAt == item.addedAt) item.createdAt = now;
      item.addedAt = now;
      batch.added.push_back(std::move(item));
    }
  }
  if (batch.failed == 0 && reasons.size() == 1) batch.reason = *reasons.begin();
  if (run.done()) run.library_hashes = {};
  return batch;
}

void LibraryModel::add_drop(macos_drop::DropPayload payload, const Target& target,
                            ModelContext& cx) {
  model_log()->info("drop: {}", quoted_list(payload.types));
  if (!payload.paths.empty()) {
    add_paths(payload.paths, target, cx);
    return;
  }
  if (payload.html) {
    std::optional<macos_drop::HtmlImage> image = macos_drop::first_image(*payload.html);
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
  model::LibraryPtr lib = library();
  for (const model::ItemPtr& item : lib->items()) {
    if (item->live() && item->sourceURL == text) {
      select({item->id}, cx);
      toast("Already in your library", cx);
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
  auto id = insert_new(ingest::new_link(address, title), target, "Saved the link", cx);
  if (!id) return;
  enrich_queue_.emplace_back(*id, address);
  pump_enrichment(cx);
}

std::optional<std::string> LibraryModel::insert_new(ingest::NewItem item, const Target& target,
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
  ingest::NewItem item = ingest::new_text(text, source);
  if (util::unicode::trim(text).empty()) {
    item.title.reset();
    item.note.reset();
    return insert_new(std::move(item), target, std::nullopt, cx);
  }
  return insert_new(std::move(item), target, "Added a note", cx);
}

void LibraryModel::add_paths(const std::vector<std::string>& paths, const Target& target,
                             ModelContext& cx) {
  if (paths.empty()) return;
  auto run = std::make_shared<ImportRun>();
  run->root = store_.root();
  run->paths = paths;
  run->library = library();  // its hashes are gathered off the main thread
  run->thumbs = thumbs_;
  run->copy = services_.copy_file;
  run->workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxImportWorkers);
  set_status("Adding to your library\u2026", cx);
  cx.notify();
  auto tally = std::make_shared<ImportTally>();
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
  bool more = !run->done();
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
  insert_batch(store_, batch, target, *tally);
  queue_thumbs({tally->new_ids.begin() + static_cast<ptrdiff_t>(before), tally->new_ids.end()}, cx);
  if (more) {
    cx.notify();
    return;
  }
  set_status(std::nullopt, cx);
  announce_import(*tally, cx);
}

void LibraryModel::announce_import(const ImportTally& tally, ModelContext& cx) {
  auto notice = import_notice(tally);
  if (!tally.new_ids.empty()) select(tally.new_ids, cx);
  if (notice) toast(*notice, cx);
  cx.notify();
}

void LibraryModel::add_image_bytes(std::vector<uint8_t> bytes, const std::string& name,
                                   const std::optional<std::string>& source, const Target& target,
                                   ModelContext& cx) {
  fs::path root = store_.root();
  start_job(
      JobKind::Import,
      [root, bytes = std::move(bytes), name, source, lib = library()]() {
        return image_bytes_job(root, bytes, name, source, *lib);
      },
      [target](LibraryModel& model, ImportBatch batch, ModelContext& cx) {
        model.finish_import(std::move(batch), target, cx);
      },
      cx);
}

void LibraryModel::add_image_url(const url::Url& address, const std::optional<std::string>& source,
                                 const std::optional<std::string>& title, const Target& target,
                                 ModelContext& cx) {
  fs::path root = store_.root();
  std::string text = address.href();
  std::optional<std::string> kept_title = title ? ingest::plausible_title(*title) : std::nullopt;
  std::string name = kept_title ? *kept_title : ingest::url_file_stem(address);
  start_job(
      JobKind::Download,
      [fetch = services_.fetch, text, root, name, source, lib = library()]() {
        return download_image_job(fetch, text, root, name, source, *lib);
      },
      [text, target, kept_title](LibraryModel& model, DownloadOutcome outcome, ModelContext& cx) {
        model.finish_download(std::move(outcome), text, target, kept_title, cx);
      },
      cx);
  set_status("Downloading\u2026", cx);
  cx.notify();
}

void LibraryModel::capture_screenshot(const Target& target, ModelContext& cx) {
  fs::path root = store_.root();
  std::string file_name = screenshot_file_name();
  start_job(
      JobKind::Screenshot,
      [capture = services_.capture, temp = services_.temp_dir, file_name, root, lib = library()]() {
        return screenshot_job(capture, temp, file_name, root, *lib);
      },
      [target](LibraryModel& model, util::Result<ImportBatch> result, ModelContext& cx) {
        model.finish_screenshot(std::move(result), target, cx);
      },
      cx);
}

void LibraryModel::finish_download(DownloadOutcome outcome, const std::string& address,
                                   const Target& target, const std::optional<std::string>& title,
                                   ModelContext& cx) {
  set_status(std::nullopt, cx);
  if (auto* failed = std::get_if<DownloadOutcome::Failed>(&outcome.value)) {
    model_log()->warn("could not download {}: {}", address, failed->error.full());
    toast("Couldn't download that image", cx);
    cx.notify();
  } else if (std::holds_alternative<DownloadOutcome::NotAPicture>(outcome.value)) {
    add_link(address, title, target, cx);
  } else {
    finish_import(std::move(std::get<DownloadOutcome::Picture>(outcome.value).batch), target, cx);
  }
}

void LibraryModel::finish_screenshot(util::Result<ImportBatch> result, const Target& target,
                                     ModelContext& cx) {
  if (!result.ok()) {
    model_log()->warn("screenshot failed: {}", result.error().full());
    toast("Capture Cancelled", cx);
    return;
  }
  if (result->added.empty() && result->duplicates == 0) return;
  finish_import(std::move(*result), target, cx);
}

void LibraryModel::finish_import(ImportBatch batch, const Target& target, ModelContext& cx) {
  set_status(std::nullopt, cx);
  ImportTally tally;
  tally.add_counts(batch);
  insert_batch(store_, batch, target, tally);
  queue_thumbs(tally.new_ids, cx);
  announce_import(tally, cx);
}

}  // namespace model
