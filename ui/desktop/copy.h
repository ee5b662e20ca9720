// What the library window copies to the clipboard: one copy entry per item (a picture, a file,
// a link or a note), the copy command's title and the notice after copying, and the writes
// that report whether the clipboard took the data. Main thread only; nothing here keeps state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/platform.h"
#include "library/records.h"
#include "ui/desktop/pasteboard.h"

namespace copy {

using CopyEntry = desktop::CopyEntry;

// The notice when the clipboard did not take a copy.
inline constexpr std::string_view kCopyFailed = "Could not copy";
// The notices of the copy commands: when there is nothing to copy, and after copying.
inline constexpr std::string_view kNothingToCopy = "Nothing to Copy";
inline constexpr std::string_view kNoFilesToCopy = "No Files to Copy";
inline constexpr std::string_view kCopiedTheLink = "Copied the Link";
inline constexpr std::string_view kCopiedThePath = "Copied the File Path";
inline constexpr std::string_view kCopiedTheText = "Copied the text";
inline constexpr std::string_view kCopiedThePrompt = "Copied the prompt";
// "Copied #FF8800": the notice after copying a value the window shows.
std::string copied_notice(std::string_view value);

// The MIME type a picture file is copied under, from its extension (after the name's last dot,
// lower-cased; a name whose only dot comes first has none): "image/png", "image/jpeg",
// "image/gif", "image/tiff", "image/heic", "image/webp", "image/bmp". Nothing for any other
// extension: such a picture is copied as a file.
std::optional<std::string> image_uti(const std::filesystem::path& path);

// The entry of one item: a picture or a file when its file exists on disk, a link with its
// address and shown title, a note with its text when that is not blank; else nothing.
std::optional<CopyEntry> entry_for(const records::Item& item);
// The entries of the items, in the order of the ids; missing items and items without an
// entry are skipped.
std::vector<CopyEntry> entries_for(const std::vector<std::string>& ids,
                                   const records::Library& library);

// The menu title of the copy command: "Copy the Picture", "Copy", "Copy {} Pictures" or
// "Copy {} Items".
std::string copy_title(const std::vector<std::string>& ids, const records::Library& library);
// The notice after copying: "Copied the Picture" (File, Link, Note), "Copied {} Pictures" or
// "Copied {} Items".
std::string copied_label(const std::vector<CopyEntry>& entries);

// Writes the entries to the clipboard in one write. When that fails (an unreadable picture, a
// refused write) logs "could not copy: {}" at warning level and answers false.
[[nodiscard]] bool write_or_log(const std::vector<CopyEntry>& entries, kit::Platform& platform);
// Writes a plain text, logging a refused write the same way.
[[nodiscard]] bool write_text_or_log(const std::string& text, kit::Platform& platform);

// A copy with the notice to show for it: `copied_label` of the entries when the clipboard took
// them, else `kCopyFailed`.
std::string copy_entries(const std::vector<CopyEntry>& entries, kit::Platform& platform);
// A plain-text copy with its notice: `done` when the clipboard took it, else `kCopyFailed`.
std::string copy_text(const std::string& text, std::string done, kit::Platform& platform);

}  // namespace copy
