// The library model's background jobs (functions of plain values, run off the main thread) and
// the plumbing that starts them and brings their results back to the model.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include <spdlog/logger.h>

#include "ui/model/library_model.h"

namespace model {

using KnownHashes = std::unordered_set<std::string>;
using FetchFn = decltype(Services::fetch);
using EnrichFn = decltype(Services::enrich_link);

// The log target of the library model.
std::shared_ptr<spdlog::logger> model_log();

// What a notice says of a failed database write when the database's own message would mislead:
// "The disk is full" for a full disk (SQLite's "database or disk is full" reads as if the
// library had a size limit); nothing for other failures.
std::optional<std::string> write_failure_words(const util::Error& error);
// Why a database write failed, for a notice that goes on to say what that left undone: the
// library busy in another program (`kBusyReason`), the disk full, or else the error's message.
std::string write_failure_reason(const util::Error& error);

// One import of files and folders, shared by its jobs: one job at a time uses it, and the
// main thread only between them (but for `found` and `settled`).
struct ImportRun {
  fs::path root;
  std::vector<std::string> paths;
  std::shared_ptr<const ingest::AddStop> stop;  // the model's: set when its adds are stopped
  records::LibraryPtr library;  // the snapshot when the import began: its known hashes
  // The snapshot's hashes, sorted, viewing its texts (gathered by the first part).
  std::vector<std::string_view> library_hashes;
  thumbs::ThumbCache thumbs;  // the pictures' thumbnails are made as they arrive
  ingest::CopyBytes copy;
  ingest::WalkBounds walk;
  size_t workers = 1;
  // Filled by the jobs.
  bool expanded = false;
  std::vector<fs::path> files;
  size_t next = 0;
  KnownHashes known;  // the contents this import took
  // The files of the import: the given paths until the first part has walked the folders,
  // then the files found. Read by the main thread at any time.
  std::atomic<size_t> found{0};
  size_t settled = 0;  // main thread only: the files whose parts have come back
  bool done() const { return expanded && next >= files.size(); }
  // Main thread: the files still to be added.
  size_t files_left() const { return found.load(std::memory_order_relaxed) - settled; }
};
// The jobs that add things: imports of files and folders, picture bytes and downloads.
inline bool is_add(JobKind kind) {
  return kind == JobKind::Import || kind == JobKind::Download;
}
// The next part of an import of files and folders, its files staged by `run.workers`
// threads: the first part also expands the folders and counts what cannot be read.
// The items' files keep their temporary names until their rows are written. Once the run's
// stop is set, the part stops at once and removes what it copied: it adds nothing.
ImportBatch import_paths_job(ImportRun& run);
// Picture bytes made into one item titled `name`. As for every job that adds items, their
// files keep their temporary names until their rows are written (`insert_batch`); and as
// for every such job, a `stop` set by its end leaves nothing of it.
ImportBatch image_bytes_job(const fs::path& root, const std::vector<uint8_t>& bytes,
                            const std::string& name, const std::optional<std::string>& source,
                            const records::Library& library, const ingest::AddStop& stop);
// A picture downloaded and made into an item; a page or other bytes are not a picture.
DownloadOutcome download_image_job(const FetchFn& fetch, const std::string& address,
                                   const fs::path& root, const std::string& name,
                                   const std::optional<std::string>& source,
                                   const records::Library& library, const ingest::AddStop& stop);
// An interactive capture into a fresh temporary folder, made into an item.
util::Result<ScreenshotOutcome> screenshot_job(const screenshot::Options& capture,
                                               const fs::path& temp_dir,
                                               const std::string& file_name, const fs::path& root,
                                               const records::Library& library,
                                               const ingest::AddStop& stop);
util::Result<orlith::CopyReport> orlith_copy_job(const fs::path& source, const fs::path& root);
util::Result<records::LinkUpdate> enrich_job(const EnrichFn& enrich_link, const fs::path& root,
                                             const std::string& address,
                                             const std::string& id_prefix, bool need_favicon);
util::Result<thumbs::Thumb> thumb_job(const thumbs::ThumbCache& cache, const fs::path& path);
util::Result<fs::path> preview_job(const thumbs::ThumbCache& cache, const fs::path& path);

// What the start-up look-up found for one item's file.
struct ThumbLookup {
  std::string id;
  records::ItemPath path;
  bool exists = false;
  std::optional<thumbs::Thumb> thumb;
};
// What the model keeps of the path of a file found gone.
inline size_t path_key(const records::ItemPath& path) {
  return std::hash<std::string>{}(path.text());
}
// A slice of the snapshot looked up: the files there, and the items whose file is gone, by id
// and `path_key` (a library whose files are gone has one for each item: kept small).
struct SliceLookUp {
  std::vector<ThumbLookup> found;
  std::vector<std::pair<std::string, size_t>> gone;
};
std::vector<ThumbLookup> look_up_job(const thumbs::ThumbCache& cache,
                                     const std::vector<std::pair<std::string, fs::path>>& wanted);
// The items [begin, end) of the snapshot that have a file, whether it is there, and the cached
// thumbnails of those that are.
SliceLookUp look_up_slice_job(const thumbs::ThumbCache& cache, const records::Library& library,
                              size_t begin, size_t end);

template <class Job, class Done>
void LibraryModel::start_job(JobKind kind, Job job, Done done, ModelContext& cx) {
  using R = std::invoke_result_t<Job&>;
  auto weak = cx.weak_entity();
  kit::App* app = &cx.app();
  ++jobs_running_;
  if (is_add(kind)) ++add_jobs_;
  services_.runner->run(
      *app, kind,
      [weak, app, kind, job = std::move(job),
       done = std::move(done)]() mutable -> JobRunner::Completion {
        auto result = std::make_shared<R>(job());
        return [weak, app, kind, result, done] {
          weak.update(*app, [&](LibraryModel& model, ModelContext& cx) {
            // A copy made here, so that what the model keeps of the result (a thumbnail's path
            // and palette, new items' texts) lies in the main thread's heap. Kept in a worker's
            // heap, such small lasting pieces would pin the large short-lived ones around them
            // (a decoded picture, a set of hashes) and that heap could never shrink.
            done(model, R(std::as_const(*result)), cx);
            model.job_ended();
            if (is_add(kind)) model.add_job_ended();
          });
        };
      });
}

}  // namespace model
