/*
 * Does the slow work behind the model: it turns picture bytes, downloads and screenshots into new
 * item records, and looks up or makes thumbnails. The adding jobs check contents against the
 * hashes of the library passed in and return a batch of items and counts; they write no rows
 * themselves. They test the stop flag around their slow steps, and a file already taken in is
 * discarded if the stop came meanwhile. Failures come back as counts, outcomes or errors for the
 * caller to show.
 */
#include "ui/model/library_model_jobs.h"

#include <system_error>

#include "library/orlith.h"
#include "library/util/remove_guard.h"
#include "ui/core/log_target.h"

namespace model {

namespace {

ingest::KnownHash knows(const records::Library& library) {
  // The function keeps a reference, so `library` must outlive it; the jobs here use it only within
  // their own call.
  return [&library](const std::string& hash) { return library.has_live_hash(hash); };
}

}  // namespace

std::shared_ptr<spdlog::logger> model_log() {
  return core::log_target("velloran::model");
}

ImportBatch image_bytes_job(const fs::path& root, const std::vector<uint8_t>& bytes,
                            const std::string& name, const std::optional<std::string>& source,
                            const records::Library& library, const ingest::AddStop& stop) {
  ImportBatch batch;
  if (ingest::stop_requested(&stop)) return batch;
  auto outcome = ingest::ingest_image_bytes(root, bytes, name, knows(library));
  // A stop may arrive during the ingest. The new file has no row yet, so it is removed here or
  // nothing would refer to it; a duplicate brought no new item to discard.
  if (outcome.ok() && ingest::stop_requested(&stop)) {
    if (auto* item = std::get_if<records::NewItem>(&*outcome)) ingest::discard_file(root, *item);
    return batch;
  }
  if (!outcome.ok()) {
    // The cause goes to the log only; the batch carries just the count.
    model_log()->warn("could not add image: {}", outcome.error().full());
    ++batch.failed;
  } else if (std::holds_alternative<ingest::Duplicate>(*outcome)) {
    ++batch.duplicates;
  } else {
    auto& item = std::get<records::NewItem>(*outcome);
    item.title = name;
    item.sourceURL = source;
    batch.added.push_back(std::move(item));
  }
  return batch;
}

DownloadOutcome download_image_job(const FetchFn& fetch, const std::string& address,
                                   const fs::path& root, const std::string& name,
                                   const std::optional<std::string>& source,
                                   const records::Library& library, const ingest::AddStop& stop) {
  auto fetched = fetch(address, enrich::kLinkLimit, &stop);
  // Tested before the fetch's own result, so a stopped download gives the stopped error whatever
  // the fetch returned.
  if (ingest::stop_requested(&stop))
    return {DownloadOutcome::Failed{ingest::stopped_error("download " + address)}};
  if (!fetched.ok()) return {DownloadOutcome::Failed{fetched.error()}};
  // Matches anywhere in the type, so "text/html; charset=utf-8" is a page too.
  if (fetched->content_type.find("html") != std::string::npos) {
    return {DownloadOutcome::NotAPicture{}};
  }
  auto body = ingest::as_bytes(fetched->body);
  // Comes before the size test: an overlong body that isn't a picture is reported as not a picture
  // rather than as too large.
  if (!ingest::sniff_image_format(body)) return {DownloadOutcome::NotAPicture{}};
  // A picture cut off at the limit would be incomplete, so it fails instead of being added.
  if (fetched->cut_short)
    return {DownloadOutcome::Failed{enrich::too_large(address, enrich::kLinkLimit)}};
  auto outcome = ingest::ingest_image_bytes(root, body, name, knows(library));
  if (!outcome.ok()) return {DownloadOutcome::Failed{outcome.error()}};
  if (auto* item = std::get_if<records::NewItem>(&*outcome);
      item && ingest::stop_requested(&stop)) {
    ingest::discard_file(root, *item);
    return {DownloadOutcome::Failed{ingest::stopped_error("download " + address)}};
  }
  ImportBatch batch;
  if (std::holds_alternative<ingest::Duplicate>(*outcome)) {
    batch.duplicates = 1;
  } else {
    auto& item = std::get<records::NewItem>(*outcome);
    item.title = name;
    // Without a source of its own the item names the download address as its source; `remoteURL`
    // is the address either way.
    item.sourceURL = source ? *source : address;
    item.remoteURL = address;
    batch.added.push_back(std::move(item));
  }
  return {DownloadOutcome::Picture{std::move(batch)}};
}

util::Result<ScreenshotOutcome> screenshot_job(const screenshot::Options& capture,
                                               const fs::path& temp_dir,
                                               const std::string& file_name, const fs::path& root,
                                               const records::Library& library,
                                               const ingest::AddStop& stop) {
  // The picture is copied into the library; the folder goes with it whatever happens.
  std::error_code ec;
  // `ec` isn't looked at here; whether the folder can be used is settled by TempDir::create, whose
  // error ends the job.
  if (!temp_dir.empty()) fs::create_directories(temp_dir, ec);
  VL_ASSIGN_OR_RETURN(auto folder, util::TempDir::create("velloran-", temp_dir));

  fs::path file = folder.path() / file_name;
  VL_ASSIGN_OR_RETURN(auto ended, screenshot::capture(file, capture));
  ScreenshotOutcome shot{.no_tool = ended.no_tool};
  // A capture that ended without success or left no file is no error: the batch stays empty, and
  // `no_tool` tells the caller whether a tool was lacking.
  if (!ended.succeeded || !fs::exists(file, ec)) return shot;
  // The item's file keeps its temporary name until its row is written.
  ingest::StagedOutcome outcome = ingest::stage_file(root, file, knows(library), {}, &stop);
  if (auto* failure = std::get_if<ingest::AddFailure>(&outcome)) {
    // A stop is answered like a capture that took nothing; other staging failures are returned as
    // errors.
    if (failure->at == ingest::FailedAt::Stopped) return shot;
    return std::move(failure->error);
  }
  if (std::holds_alternative<ingest::Duplicate>(outcome)) {
    ++shot.batch.duplicates;
  } else {
    shot.batch.added.push_back(std::get<records::NewItem>(std::move(outcome)));
  }
  return shot;
}

util::Result<orlith::CopyReport> orlith_copy_job(const fs::path& source, const fs::path& root) {
  return orlith::copy_files(source, root);
}

util::Result<records::LinkUpdate> enrich_job(const EnrichFn& enrich_link, const fs::path& root,
                                             const std::string& address,
                                             const std::string& id_prefix, bool need_favicon) {
  return enrich_link(root, address, id_prefix, need_favicon);
}

util::Result<thumbs::Thumb> thumb_job(const thumbs::ThumbCache& cache, const fs::path& path) {
  return cache.generate(path);
}

util::Result<fs::path> preview_job(const thumbs::ThumbCache& cache, const fs::path& path) {
  return cache.generate_preview(path);
}

std::vector<ThumbLookup> look_up_job(const thumbs::ThumbCache& cache,
                                     const std::vector<std::pair<std::string, fs::path>>& wanted) {
  std::vector<ThumbLookup> found;
  found.reserve(wanted.size());
  // Each wanted file gets an entry, in the order given, so missing ones are returned too, with
  // `exists` false and no thumbnail.
  for (const auto& [id, path] : wanted) {
    ThumbLookup entry{id, records::ItemPath(path), false, std::nullopt};
    std::error_code ec;
    // With `ec` a path that can't be examined counts as missing instead of throwing.
    entry.exists = fs::exists(path, ec);
    if (entry.exists) entry.thumb = cache.lookup(path);
    found.push_back(std::move(entry));
  }
  return found;
}

SliceLookUp look_up_slice_job(const thumbs::ThumbCache& cache, const records::Library& library,
                              size_t begin, size_t end) {
  SliceLookUp slice;
  // The range isn't checked: `end` may not exceed the number of items. Of three items, one without
  // a path, one whose file is there and one whose file is gone, the slice gets one entry in
  // `found` and one in `gone`.
  for (size_t i = begin; i < end; ++i) {
    const records::Item& item = *library.items()[i];
    if (!item.path) continue;
    const fs::path path = *item.path;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      slice.gone.emplace_back(item.id, path_key(item.path));
      continue;
    }
    slice.found.push_back({item.id, item.path, true, cache.lookup(path)});
  }
  return slice;
}

}  // namespace model
