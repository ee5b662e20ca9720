// The notices the library model shows in the windows after an edit, an add, an import or an
// undo: every text it toasts, so that their words are kept together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// While another program holds the library's write lock: the status while the rows of adds wait
// for it, why adds were given up, and the notice of an edit that met it.
inline constexpr const char* kBusyAddStatus =
    "The library is busy in another program; adding when it\u2019s free\u2026";
inline constexpr const char* kBusyReason = "The library is busy in another program";
inline constexpr const char* kBusyEditNotice = "The library is busy in another program; try again";

// Between two facts of one notice.
inline constexpr std::string_view kNoticeJoint = " \u00b7 ";

inline constexpr std::string_view kAlreadyInLibrary = "Already in your library";
inline constexpr std::string_view kAddedToLibrary = "Added to your library";
inline constexpr std::string_view kSavedTheLink = "Saved the link";
inline constexpr std::string_view kAddedANote = "Added a note";
inline constexpr std::string_view kImageNotDownloaded = "Couldn't download that image";
inline constexpr std::string_view kCaptureCancelled = "Capture Cancelled";
// When neither the screenshot portal nor any of `screenshot::default_tools` is there.
inline constexpr std::string_view kNoScreenshotTool =
    "No screenshot tool found: install gnome-screenshot, spectacle or maim";
inline constexpr std::string_view kFolderEmpty = "That Folder Is Empty";
inline constexpr std::string_view kTrashAlreadyEmpty = "The Trash is already empty";
inline constexpr std::string_view kNothingToUndo = "Nothing to undo";
inline constexpr std::string_view kOrlithAllHere = "Everything from Orlith is already here";

// "Moved 3 items to Trips".
std::string moved_notice(size_t n, std::string_view collection);
// "Moved 3 items to the Trash".
std::string trashed_notice(size_t n);
// "Restored 3 items".
std::string restored_notice(size_t n);
// "Hidden from All", or "Shown in All Again".
std::string_view hidden_notice(bool hidden);
// "Added to Favourites", or "Removed from Favourites".
std::string_view favourite_notice(bool favourite);
// "Deleted “Trips”".
std::string deleted_notice(std::string_view collection);
// "Removed 3 items for good".
std::string removed_notice(size_t n);
// "The disk is full: the Trash wasn't emptied": why the items stay in the Trash.
std::string trash_kept_notice(std::string_view why);
// "Imported 3 items from Orlith".
std::string orlith_imported_notice(size_t n);
// "Couldn't import: " and why.
std::string import_failed_notice(std::string_view why);
// "Undid Move to Trash"; when `gone` items of the step were removed for good since, it says so:
// "Undid Move to Trash · 2 items were removed for good".
std::string undid_notice(std::string_view label, uint64_t gone = 0);
// "1 file", "3 files", "15,000 files"; with `kind` "hidden file", "1 hidden file".
std::string count_files(uint64_t n, std::string_view kind = "file");

// What an import of files did, counted in files.
struct ImportSummary {
  size_t added = 0;
  uint64_t duplicates = 0;
  uint64_t failed = 0;   // could not be read
  uint64_t missing = 0;  // gone before they were copied
  uint64_t changed = 0;  // changed while being copied
  uint64_t unsaved = 0;  // copied, but their rows could not be written
  uint64_t hidden = 0;
  uint64_t linked_folders = 0;
  // Files of the given folders that the walk left out (more than that when `more_left_out`),
  // as it takes at most `walk_files`.
  uint64_t left_out = 0;
  bool more_left_out = false;
  size_t walk_files = 0;
  bool nothing_found = false;
  // The one cause of the failed and unsaved files, when there is one.
  std::optional<std::string> reason{};
  // Why the thumbnails of the added items can't be saved now (`cache_refused_notice`), said last.
  std::optional<std::string> thumbnails_refused{};
};
// The notice of a finished import: "Added 3 items · 1 already here · 2 files couldn't be read",
// its parts joined by " · "; nothing when there is nothing to say.
std::optional<std::string> import_notice(const ImportSummary& summary);
// Why writing into the library failed, for the notice: the disk is full (`err` ENOSPC or
// EDQUOT), else the items folder `items_folder` can't be written.
std::string write_failed_reason(int err, std::string_view items_folder);
// What a library write said when the disk is full.
inline constexpr std::string_view kDiskFull = "The disk is full";
// The notice of a thumbnail cache that refuses to keep thumbnails and previews: its disk is full
// (`err` ENOSPC or EDQUOT, or EFBIG, the file size the system allows reached), "The disk is full:
// thumbnails can't be saved", or read-only (EROFS), naming `cache_folder`; nothing for a failure
// that is the file's own.
std::optional<std::string> cache_refused_notice(int err, std::string_view cache_folder);

}  // namespace model
