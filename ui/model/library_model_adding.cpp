// The library model's adding paths: drops and pastes, addresses, texts, files and folders,
// picture bytes, picture downloads and screenshots.
#include <ctime>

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

// The notice of a finished import: its parts joined by " · ", or nothing.
std::optional<std::string> import_notice(size_t added, uint64_t duplicates, uint64_t failed,
                                         bool nothing_found) {
  std::vector<std::string> parts;
  if (added == 1) parts.push_back("Added to your library");
  if (added > 1) parts.push_back("Added " + std::to_string(added) + " items");
  if (duplicates > 0) {
    parts.push_back(added > 0 ? std::to_string(duplicates) + " already here"
                              : "Already in your library");
  }
  if (failed > 0) parts.push_back(count_files(failed) + " couldn't be read");
  if (parts.empty() && nothing_found) parts.push_back("That Folder Is Empty");
  if (parts.empty()) return std::nullopt;
  std::string text = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += " \u00b7 " + parts[i];
  return text;
}

}  // namespace

void LibraryModel::add_drop(drop::DropPayload payload, const Target& target, ModelContext& cx) {
  model_log()->info("drop: {}", quoted_list(payload.types));
  if (!payload.paths.empty()) {
    add_paths(payload.paths, target, cx);
    return;
  }
  if (payload.html) {
    drop::FirstImage image = drop::first_image(*payload.html);
    if (auto* address = std::get_if<std::string>(&image)) {
      auto parsed = url::parse(*address);
      if (!parsed) return;
      std::optional<std::string> source;
      if (payload.url && *payload.url != *address) source = payload.url;
      add_image_url(*parsed, source, payload.url_title, target, cx);
      return;
    }
    if (auto* bytes = std::get_if<std::vector<uint8_t>>(&image)) {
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
      add_url(*address, payload.url_title, target, cx);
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
  fs::path root = store_.root();
  KnownHashes known = known_hashes();
  set_status("Adding to your library\u2026", cx);
  cx.notify();
  start_job(
      JobKind::Import, [root, paths, known]() { return import_paths_job(root, paths, known); },
      [target](LibraryModel& model, ImportBatch batch, ModelContext& cx) {
        model.finish_import(std::move(batch), target, cx);
      },
      cx);
}

void LibraryModel::add_image_bytes(std::vector<uint8_t> bytes, const std::string& name,
                                   const std::optional<std::string>& source, const Target& target,
                                   ModelContext& cx) {
  fs::path root = store_.root();
  KnownHashes known = known_hashes();
  start_job(
      JobKind::Import,
      [root, bytes = std::move(bytes), name, source, known]() {
        return image_bytes_job(root, bytes, name, source, known);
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
  KnownHashes known = known_hashes();
  std::string text = address.href();
  std::optional<std::string> kept_title = title ? ingest::plausible_title(*title) : std::nullopt;
  std::string name = kept_title ? *kept_title : ingest::url_file_stem(address);
  start_job(
      JobKind::Download,
      [fetch = services_.fetch, text, root, name, source, known]() {
        return download_image_job(fetch, text, root, name, source, known);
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
  KnownHashes known = known_hashes();
  std::string file_name = screenshot_file_name();
  start_job(
      JobKind::Screenshot,
      [capture = services_.capture, temp = services_.temp_dir, file_name, root, known]() {
        return screenshot_job(capture, temp, file_name, root, known);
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
  KnownHashes known = known_hashes();
  std::vector<std::string> new_ids;
  for (ingest::NewItem& item : batch.added) {
    if (item.fileHash && known.contains(*item.fileHash)) {
      // Another job added the same content meanwhile: drop this copy.
      if (item.filePath) {
        if (auto file = model::resolve_item_file(store_.root(), *item.filePath)) {
          std::error_code ignored;
          fs::remove(*file, ignored);
        }
      }
      ++batch.duplicates;
      continue;
    }
    util::Status inserted = store_.insert_item(item, target);
    if (!inserted.ok()) {
      model_log()->warn("could not save item: {}", inserted.error().full());
      ++batch.failed;
      continue;
    }
    if (item.fileHash) known.insert(*item.fileHash);
    new_ids.push_back(item.id);
  }
  auto notice = import_notice(new_ids.size(), batch.duplicates, batch.failed, batch.nothing_found);
  queue_thumbs(new_ids, cx);
  if (!new_ids.empty()) select(new_ids, cx);
  if (notice) toast(*notice, cx);
  cx.notify();
}

}  // namespace model
