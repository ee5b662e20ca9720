// The library model's background queues: link details, thumbnails with their palettes, and
// large previews.
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "library/ingest.h"
#include "ui/core/count_text.h"
#include "ui/model/library_model.h"
#include "ui/model/library_model_jobs.h"

namespace model {

namespace {

// Up to this many thumbnails are looked up in the cache at once on the main thread; longer
// lists (every item at start-up, a whole Orlith library) are looked up in the background in
// chunks of this size, so that the first frame does not wait for a file read per item.
constexpr size_t kLookupChunk = 256;

std::string colour_text(const thumbs::Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool needs_enrichment(const records::Item& item) {
  if (item.kind != records::ItemKind::Link || !item.live() || !item.sourceURL) return false;
  return !item.enriched || (item.title && !ingest::plausible_title(*item.title));
}

// The update stored the very picture the item already has, under a new name: the case of a
// link enriched again at every start because its title stays implausible.
bool repeats_picture(const records::Item& item, const records::LinkUpdate& update) {
  return update.filePath && update.fileHash && item.fileHash == update.fileHash &&
         item.filePath != update.filePath && item.path && file_exists(*item.path);
}

// The update without its picture, which then changes nothing of the item's file.
void drop_picture(records::LinkUpdate& update) {
  update.fileSize.reset();
  update.filePath.reset();
  update.fileHash.reset();
  update.remoteURL.reset();
  update.width.reset();
  update.height.reset();
}

// "png", "jpg", ...: the text after the file name's last dot (not a leading one), lower case.
std::string lower_extension(const fs::path& path) {
  std::string name = path.filename().string();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Waits `ms`, then clears the model's flag and runs its step, unless the model is gone.
kit::Task step_after(kit::WeakEntity<LibraryModel> weak, kit::App& app, double ms,
                     bool LibraryModel::*armed, void (LibraryModel::*step)(ModelContext&)) {
  co_await app.timer(kit::milliseconds(ms));
  weak.update(app, [armed, step](LibraryModel& model, ModelContext& cx) {
    model.*armed = false;
    (model.*step)(cx);
  });
}

}  // namespace

void LibraryModel::queue_startup(ModelContext& cx) {
  start_job(
      JobKind::CacheLeftovers, [cache = thumbs_]() { return cache.remove_leftovers(); },
      [](LibraryModel&, size_t, ModelContext&) {}, cx);
  if (left_over_) remove_rows(*std::exchange(left_over_, std::nullopt), cx);
  records::LibraryPtr lib = library();
  if (lib->size() > kLookupChunk) {
    look_up_library(lib, cx);
  } else {
    std::vector<std::string> ids;
    ids.reserve(lib->size());
    for (const records::ItemPtr& item : lib->items()) ids.push_back(item->id);
    queue_thumbs(ids, cx);
  }
  for (const records::ItemPtr& item : lib->items()) {
    if (needs_enrichment(*item)) enrich_queue_.emplace_back(item->id, *item->sourceURL);
  }
  pump_enrichment(cx);
}

void LibraryModel::arm_step(bool LibraryModel::*armed, double ms,
                            void (LibraryModel::*step)(ModelContext&), ModelContext& cx) {
  if (this->*armed) return;
  this->*armed = true;
  // The values go to the coroutine as its parameters, which its frame keeps.
  cx.spawn([armed, ms, step](kit::WeakEntity<LibraryModel> weak, kit::App& app) {
      return step_after(std::move(weak), app, ms, armed, step);
    }).detach();
}

// --- Link details ---

void LibraryModel::pump_enrichment(ModelContext& cx) {
  while (enrich_running_ < kMaxEnrichments && !enrich_queue_.empty()) {
    std::string id = std::move(enrich_queue_.front().first);
    std::string address = std::move(enrich_queue_.front().second);
    enrich_queue_.pop_front();
    ++enrich_running_;
    auto domain = domain_of(address);
    bool need_favicon = domain && !library()->favicons().contains(*domain);
    std::string prefix = id.substr(0, 12);
    start_job(
        JobKind::Enrich,
        [enrich = services_.enrich_link, root = store_.root(), address, prefix, need_favicon]() {
          return enrich_job(enrich, root, address, prefix, need_favicon);
        },
        [id](LibraryModel& model, util::Result<records::LinkUpdate> result, ModelContext& cx) {
          model.finish_enrichment(id, std::move(result), cx);
        },
        cx);
  }
}

void LibraryModel::finish_enrichment(const std::string& id,
                                     util::Result<records::LinkUpdate> result, ModelContext& cx) {
  --enrich_running_;
  if (!result.ok()) {
    model_log()->info("could not fetch {}: {}", id, result.error().full());
  } else {
    records::LinkUpdate update = std::move(result).value();
    if (update.favicon_domain) store_.record_favicon(*update.favicon_domain);
    // The picture the job stored becomes the item's file, or nobody's and goes; the file
    // it replaces goes once no item uses it. Without this every enrichment of a link
    // that had a picture would leave one file behind in the items folder.
    const std::optional<std::string> stored = update.filePath;
    std::optional<std::string> replaced;
    const records::Item* item = library()->item(id);
    const bool item_found = item != nullptr;
    if (item && stored) {
      if (repeats_picture(*item, update)) {
        drop_picture(update);
      } else {
        replaced = item->filePath;
      }
    }
    util::Status applied = store_.apply_link_update(id, update);
    const bool taken = applied.ok() && item_found && update.filePath.has_value();
    if (!applied.ok()) {
      model_log()->warn("could not save link details: {}", applied.error().full());
    } else if (update.filePath) {
      memo_mut().erase(id);
      queue_thumbs({id}, cx);
    }
    if (stored && !taken) store_.discard_unused_file(*stored);
    if (taken && replaced && *replaced != *stored) store_.discard_unused_file(*replaced);
    // Last: until now a kill left the temporary name, by which the next start finds the
    // picture and removes it unless a row has it.
    if (update.partial_file && records::is_safe_file_path(*update.partial_file))
      ingest::settle_partial(store_.root() / "items" / *update.partial_file);
  }
  cx.notify();
  pump_enrichment(cx);
}

// --- Thumbnails ---

void LibraryModel::queue_thumbs(const std::vector<std::string>& ids, ModelContext& cx) {
  records::LibraryPtr lib = library();
  std::vector<std::pair<std::string, fs::path>> wanted;
  for (const std::string& id : ids) {
    if (thumb_memo_->contains(id) || thumbs_pending_.contains(id)) continue;
    const records::Item* item = lib->item(id);
    if (!item || !item->path) continue;
    wanted.emplace_back(id, *item->path);
  }
  if (wanted.size() > kLookupChunk) {
    look_up_thumbs(std::move(wanted), cx);
    return;
  }
  for (auto& [id, path] : wanted) {
    const bool there = file_exists(path);
    note_file(id, path_key(records::ItemPath(path)), there);
    if (!there) continue;
    if (auto cached = thumbs_.lookup(path)) {
      thumb_ready(id, std::move(*cached), cx);
    } else {
      thumbs_pending_.insert(id);
      thumb_queue_.push(id, std::move(path));
    }
  }
  pump_thumbs(cx);
}

void LibraryModel::look_up_thumbs(std::vector<std::pair<std::string, fs::path>> wanted,
                                  ModelContext& cx) {
  // The ids stay pending while their look-up runs, so that nothing queues them twice.
  for (const auto& entry : wanted) thumbs_pending_.insert(entry.first);
  for (size_t start = 0; start < wanted.size(); start += kLookupChunk) {
    size_t end = std::min(wanted.size(), start + kLookupChunk);
    std::vector<std::pair<std::string, fs::path>> chunk(
        std::make_move_iterator(wanted.begin() + static_cast<ptrdiff_t>(start)),
        std::make_move_iterator(wanted.begin() + static_cast<ptrdiff_t>(end)));
    start_job(
        JobKind::Lookup,
        [cache = thumbs_, chunk = std::move(chunk)]() { return look_up_job(cache, chunk); },
        [](LibraryModel& model, std::vector<ThumbLookup> found, ModelContext& cx) {
          model.finish_look_up(std::move(found), cx);
        },
        cx);
  }
}

void LibraryModel::look_up_library(const records::LibraryPtr& lib, ModelContext& cx) {
  // The jobs read the snapshot itself, a slice each, so that the main thread copies nothing
  // per item before the first frame.
  for (size_t start = 0; start < lib->size(); start += kLookupChunk) {
    size_t end = std::min(lib->size(), start + kLookupChunk);
    start_job(
        JobKind::Lookup,
        [cache = thumbs_, lib, start, end]() { return look_up_slice_job(cache, *lib, start, end); },
        [](LibraryModel& model, SliceLookUp slice, ModelContext& cx) {
          model.finish_library_look_up(std::move(slice), cx);
        },
        cx);
  }
}

void LibraryModel::finish_library_look_up(SliceLookUp slice, ModelContext& cx) {
  records::LibraryPtr lib = library();
  // Files found gone change what the windows count, with no thumbnail to tell them.
  const uint64_t missing_before = missing_files_changes_;
  std::vector<std::string> moved;
  for (const auto& [id, key] : slice.gone) {
    // Queued again since (a changed file, a new picture for a link): that queueing decides.
    if (thumb_memo_->contains(id) || thumbs_pending_.contains(id)) continue;
    const records::Item* item = lib->item(id);
    if (!item || !item->path || path_key(item->path) != key) {
      moved.push_back(id);
    } else {
      note_file(id, key, false);
    }
  }
  for (ThumbLookup& entry : slice.found) {
    // Queued again since (a changed file, a new picture for a link): that queueing decides.
    if (thumb_memo_->contains(entry.id) || thumbs_pending_.contains(entry.id)) continue;
    const records::Item* item = lib->item(entry.id);
    if (!item || !item->path || item->path != entry.path) {
      moved.push_back(entry.id);
      continue;
    }
    // The slice's files were there; those gone came in `slice.gone`.
    note_file(entry.id, path_key(entry.path), true);
    if (entry.thumb) {
      thumb_ready(entry.id, std::move(*entry.thumb), cx);
    } else {
      thumbs_pending_.insert(entry.id);
      thumb_queue_.push(std::move(entry.id), *entry.path);
    }
  }
  if (!moved.empty()) queue_thumbs(moved, cx);
  if (missing_files_changes_ != missing_before) cx.notify();
  pump_thumbs(cx);
}

void LibraryModel::finish_look_up(std::vector<ThumbLookup> found, ModelContext& cx) {
  records::LibraryPtr lib = library();
  const uint64_t missing_before = missing_files_changes_;
  std::vector<std::string> moved;
  for (ThumbLookup& entry : found) {
    const records::Item* item = lib->item(entry.id);
    if (!item || !item->path || item->path != entry.path) {
      // The item went, or its file changed while it was looked up: look again.
      thumbs_pending_.erase(entry.id);
      moved.push_back(entry.id);
      continue;
    }
    note_file(entry.id, path_key(entry.path), entry.exists);
    if (!entry.exists) {
      thumbs_pending_.erase(entry.id);
    } else if (entry.thumb) {
      thumbs_pending_.erase(entry.id);
      thumb_ready(entry.id, std::move(*entry.thumb), cx);
    } else {
      thumb_queue_.push(std::move(entry.id), *entry.path);
    }
  }
  if (!moved.empty()) queue_thumbs(moved, cx);
  if (missing_files_changes_ != missing_before) cx.notify();
  pump_thumbs(cx);
}

void LibraryModel::show_thumbs(const std::vector<std::string>& ids, ModelContext& cx) {
  if (thumb_queue_.show(ids)) pump_thumbs(cx);
}

void LibraryModel::pump_thumbs(ModelContext& cx) {
  if (cache_refusal_) {
    // Each would be made only to be refused: one tries after a wait, once the last has ended.
    if (thumbs_running_ == 0 && !thumb_queue_.empty())
      arm_step(&LibraryModel::cache_retry_armed_, kCacheRetryMs, &LibraryModel::retry_cache, cx);
    return;
  }
  while (thumbs_running_ < kMaxThumbnails) {
    std::optional<ThumbQueue::Entry> next = thumb_queue_.take();
    if (!next) break;
    start_thumb(std::move(*next), cx);
  }
  if (thumbs_running_ == 0) cache_causes_.clear();
}

void LibraryModel::start_thumb(ThumbQueue::Entry entry, ModelContext& cx) {
  auto [id, path] = std::move(entry);
  ++thumbs_running_;
  start_job(
      JobKind::Thumb, [cache = thumbs_, path]() { return thumb_job(cache, path); },
      [id, path](LibraryModel& model, util::Result<thumbs::Thumb> result, ModelContext& cx) {
        model.finish_thumb(id, path, std::move(result), cx);
      },
      cx);
}

void LibraryModel::finish_thumb(const std::string& id, const fs::path& path,
                                util::Result<thumbs::Thumb> result, ModelContext& cx) {
  --thumbs_running_;
  if (!result.ok()) {
    if (cache_refused(result.error(), cx) && !adds_stopped()) {
      // Kept, still pending: made once the cache has room again.
      thumb_queue_.push(id, path);
    } else {
      thumbs_pending_.erase(id);
      model_log()->debug("no thumbnail: {}", result.error().full());
    }
  } else {
    thumbs_pending_.erase(id);
    cache_has_room(cx);
    thumb_ready(id, std::move(*result), cx);
  }
  pump_thumbs(cx);
}

bool LibraryModel::cache_refused(const util::Error& error, ModelContext& cx) {
  std::optional<std::string> notice = cache_refused_notice(error.code(), thumbs_.dir.string());
  if (!notice) return false;
  cache_refusal_ = notice;
  auto [cause, met] = cache_causes_.try_emplace(*notice, false);
  if (met) model_log()->warn("could not save to the thumbnail cache: {}", error.full());
  // Behind a busy notice it would go unseen: the add's notice tells it as the add ends.
  if (!cause->second && !status_) {
    cause->second = true;
    toast(std::move(*notice), cx);
  }
  return true;
}

void LibraryModel::cache_has_room(ModelContext&) {
  if (!cache_refusal_) return;
  cache_refusal_.reset();
  model_log()->info("the thumbnail cache has room again: {} to make",
                    core::count_of(thumb_queue_.size(), "thumbnail", "thumbnails"));
}

void LibraryModel::retry_cache(ModelContext& cx) {
  // Thumbnails under way (or a preview saved meanwhile) tell more than a try would.
  if (!cache_refusal_ || thumbs_running_ > 0) {
    pump_thumbs(cx);
    return;
  }
  if (std::optional<ThumbQueue::Entry> next = thumb_queue_.take())
    start_thumb(std::move(*next), cx);
}

void LibraryModel::thumb_ready(const std::string& id, thumbs::Thumb thumb, ModelContext& cx) {
  const records::Item* item = library()->item(id);
  if (item && item->colors.empty() && !thumb.palette.empty()) {
    std::vector<std::string> colours;
    for (const thumbs::Rgb& c : thumb.palette) colours.push_back(colour_text(c));
    colour_batch_.emplace_back(id, std::move(colours));
    arm_step(&LibraryModel::colour_flush_armed_, kColourFlushMs, &LibraryModel::flush_colours, cx);
  }
  memo_mut().set(id, std::make_shared<const thumbs::Thumb>(std::move(thumb)));
  cx.notify();
}

void LibraryModel::flush_colours(ModelContext& cx) {
  auto batch = std::exchange(colour_batch_, {});
  util::Status written = store_.set_colors(batch);
  if (!written.ok()) model_log()->warn("could not save colours: {}", written.error().full());
  cx.notify();
}

// --- Previews ---

void LibraryModel::warm_preview(const std::string& id, const fs::path& path, ModelContext& cx) {
  if (previews_pending_.contains(id)) return;
  if (thumbs_.lookup_preview(path)) return;
  previews_pending_.insert(id);
  start_job(
      JobKind::Preview, [cache = thumbs_, path]() { return preview_job(cache, path); },
      [id](LibraryModel& model, util::Result<fs::path> made, ModelContext& cx) {
        model.previews_pending_.erase(id);
        if (!made.ok()) {
          model.cache_refused(made.error(), cx);
          return;
        }
        model.cache_has_room(cx);
        model.pump_thumbs(cx);
        cx.notify();
      },
      cx);
}

std::optional<fs::path> LibraryModel::preview_image(const std::string& id, ModelContext& cx) {
  records::LibraryPtr lib = library();
  const records::Item* item = lib->item(id);
  if (!item || item->kind != records::ItemKind::Image || !item->path) return std::nullopt;
  fs::path path = *item->path;
  static const std::unordered_set<std::string> kShown{"png", "jpg", "gif", "jpeg", "webp"};
  if (!kShown.contains(lower_extension(path))) return std::nullopt;
  if (!file_exists(path)) return std::nullopt;
  bool small = item->width && item->height && std::max(*item->width, *item->height) <= 1600 &&
               (!item->fileSize || *item->fileSize <= 4'000'000);
  if (small) return path;
  if (auto preview = thumbs_.lookup_preview(path)) return preview;
  warm_preview(id, path, cx);
  return std::nullopt;
}

}  // namespace model
