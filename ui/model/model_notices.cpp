/*
 * Turns counts, names and error numbers into the sentences the model shows. The functions keep no
 * state and show nothing themselves: callers such as finish_orlith_import pass the returned text
 * to a toast. Most wrap one count or name in fixed words, while import_notice collects a part for
 * each outcome that occurred and joins them. The two functions that take an error number sort it
 * into a full disk or an unwritable folder, and cache_refused_notice also tells its caller whether
 * the cache is at fault at all.
 */
#include "ui/model/model_notices.h"

#include <cerrno>
#include <vector>

#include "ui/core/count_text.h"

namespace model {

std::string moved_notice(size_t n, std::string_view collection) {
  return "Moved " + core::count_items(n) + " to " + std::string(collection);
}

std::string trashed_notice(size_t n) {
  return "Moved " + core::count_items(n) + " to the Trash";
}

std::string restored_notice(size_t n) {
  return "Restored " + core::count_items(n);
}

std::string_view hidden_notice(bool hidden) {
  return hidden ? "Hidden from All" : "Shown in All Again";
}

std::string_view favourite_notice(bool favourite) {
  return favourite ? "Added to Favourites" : "Removed from Favourites";
}

std::string deleted_notice(std::string_view collection) {
  return "Deleted \u201c" + std::string(collection) + "\u201d";
}

std::string removed_notice(size_t n) {
  return "Removed " + core::count_items(n) + " for good";
}

std::string trash_kept_notice(std::string_view why) {
  return std::string(why) + ": the Trash wasn\u2019t emptied";
}

std::string orlith_imported_notice(size_t n) {
  return "Imported " + core::count_items(n) + " from Orlith";
}

std::string import_failed_notice(std::string_view why) {
  return "Couldn't import: " + std::string(why);
}

std::string undid_notice(std::string_view label, uint64_t gone) {
  std::string text = "Undid " + std::string(label);
  if (gone == 0) return text;
  return text + std::string(kNoticeJoint) + core::count_items(gone) +
         (gone == 1 ? " was" : " were") + " removed for good";
}

// The plural is made by adding an "s" to the end, so `kind` must end in a noun that allows it:
// "linked folder" gives "linked folders".
std::string count_files(uint64_t n, std::string_view kind) {
  return core::count_of(n, kind, std::string(kind) + "s");
}

namespace {

// "15,000 files in those folders were left out: at most 5,000 are added at a time".
std::string left_out_part(const ImportSummary& summary) {
  // One file takes "was" only when the count is exact; with more_left_out set it reads "more than
  // 1 file in those folders were left out".
  const bool one = summary.left_out == 1 && !summary.more_left_out;
  return (summary.more_left_out ? "more than " : "") + count_files(summary.left_out) +
         " in those folders " + (one ? "was" : "were") + " left out: at most " +
         core::count_text(summary.walk_files) + " are added at a time";
}

}  // namespace

std::optional<std::string> import_notice(const ImportSummary& summary) {
  std::vector<std::string> parts;
  if (summary.added == 1) parts.emplace_back(kAddedToLibrary);
  if (summary.added > 1) parts.push_back("Added " + core::count_items(summary.added));
  // With nothing added, the duplicates are told without their number: 3 duplicates alone give
  // "Already in your library", but beside 2 added items "3 already here".
  if (summary.duplicates > 0) {
    parts.push_back(summary.added > 0 ? core::count_text(summary.duplicates) + " already here"
                                      : std::string(kAlreadyInLibrary));
  }
  if (summary.failed > 0) parts.push_back(count_files(summary.failed) + " couldn't be read");
  if (summary.missing > 0) parts.push_back(count_files(summary.missing) + " couldn't be found");
  if (summary.changed > 0)
    parts.push_back(count_files(summary.changed) + " changed while being copied");
  if (summary.unsaved > 0) parts.push_back(count_files(summary.unsaved) + " couldn't be added");
  // Follows the failed and unsaved counts that it explains.
  if (summary.reason) parts.push_back(*summary.reason);
  if (summary.hidden > 0) parts.push_back(count_files(summary.hidden, "hidden file") + " skipped");
  if (summary.linked_folders > 0)
    parts.push_back(count_files(summary.linked_folders, "linked folder") + " skipped");
  if (summary.left_out > 0 || summary.more_left_out) parts.push_back(left_out_part(summary));
  // Said only if no other part was: a folder holding just 2 hidden files gives "2 hidden files
  // skipped" instead.
  if (parts.empty() && summary.nothing_found) parts.emplace_back(kFolderEmpty);
  if (parts.empty()) return std::nullopt;
  // Added after the check for no parts, so a refusing cache alone never produces a notice.
  if (summary.thumbnails_refused) parts.push_back(*summary.thumbnails_refused);
  std::string text = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += std::string(kNoticeJoint) + parts[i];
  return text;
}

std::string write_failed_reason(int err, std::string_view items_folder) {
  if (err == ENOSPC || err == EDQUOT) return std::string(kDiskFull);
  return "The library's folder " + std::string(items_folder) + " can't be written";
}

// The model acts on this choice too: for a text, finish_thumb normally keeps the thumbnail queued
// for a retry, for nullopt it gives that one up. The text is also the key by which cache_refused
// tells repeated causes apart, so ENOSPC and EFBIG count as one.
std::optional<std::string> cache_refused_notice(int err, std::string_view cache_folder) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG)
    return std::string(kDiskFull) + ": thumbnails can't be saved";
  if (err == EROFS)
    return "The thumbnail folder " + std::string(cache_folder) + " can't be written";
  return std::nullopt;
}

}  // namespace model
