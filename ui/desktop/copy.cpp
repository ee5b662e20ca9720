/*
 * Turns library items into clipboard entries, writes them, and words the command's title and the
 * notice. entry_for decides what one item offers, entries_for gathers that for a selection, and
 * copy_title counts the same entries, so the title promises only what can be copied. The copy
 * functions write first and choose the notice from the result, so a failure is both logged and
 * shown.
 */
#include "ui/desktop/copy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <system_error>
#include <utility>
#include <variant>

#include "library/util/unicode.h"
#include "ui/core/count_text.h"
#include "ui/core/log_target.h"

namespace copy {

namespace {

struct PictureType {
  std::string_view extension;
  std::string_view type;
};
// Extensions are in lower case because image_uti lowers the name's before comparing. Several may
// share one type: "heif" is copied as image/heic.
constexpr std::array<PictureType, 10> kPictureTypes{{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"heic", "image/heic"},
    {"heif", "image/heic"},
    {"webp", "image/webp"},
    {"bmp", "image/bmp"},
}};

std::shared_ptr<spdlog::logger> copy_log() {
  return core::log_target("velloran::copy");
}

bool is_picture(const CopyEntry& entry) {
  return std::holds_alternative<desktop::CopyPicture>(entry);
}

// The file counts only when its metadata can be read.
std::optional<std::string> existing_file(const records::Item& item) {
  if (!item.path) return std::nullopt;
  const std::filesystem::path path = *item.path;
  std::error_code ec;
  // With an error code, exists() reports failure instead of throwing, and a file that cannot be
  // checked counts as missing.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  return path.string();
}

}  // namespace

std::optional<std::string> image_uti(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension: ".png" has no type, while "a.PNG" gives
  // image/png. A name ending in a dot leaves an empty extension, which matches no row.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can hold in a non-ASCII name.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const PictureType& known : kPictureTypes) {
    if (known.extension == extension) return std::string(known.type);
  }
  return std::nullopt;
}

std::optional<CopyEntry> entry_for(const records::Item& item) {
  switch (item.kind) {
    case records::ItemKind::Link:
      if (!item.sourceURL) return std::nullopt;
      return desktop::CopyLink{*item.sourceURL, item.display_title};
    case records::ItemKind::Text:
      if (!item.note || !util::unicode::has_non_white_space(*item.note)) return std::nullopt;
      return desktop::CopyNote{std::string(*item.note)};
    case records::ItemKind::Image: {
      std::optional<std::string> file = existing_file(item);
      if (!file) return std::nullopt;
      // The type rests on the name alone; the content is not read here. An image with an extension
      // outside the table is still copied, as a plain file.
      if (std::optional<std::string> type = image_uti(*file)) {
        return desktop::CopyPicture{std::move(*file), std::move(*type)};
      }
      return desktop::CopyFile{std::move(*file)};
    }
    // Every other kind is copied by its file, and has no entry when that file is missing.
    default: {
      std::optional<std::string> file = existing_file(item);
      if (!file) return std::nullopt;
      return desktop::CopyFile{std::move(*file)};
    }
  }
}

std::vector<CopyEntry> entries_for(const std::vector<std::string>& ids,
                                   const records::Library& library) {
  std::vector<CopyEntry> entries;
  for (const std::string& id : ids) {
    const records::Item* item = library.item(id);
    if (!item) continue;
    if (std::optional<CopyEntry> entry = entry_for(*item)) entries.push_back(std::move(*entry));
  }
  return entries;
}

std::string copy_title(const std::vector<std::string>& ids, const records::Library& library) {
  // Counts entries, not ids: with three ids of which one has lost its file, the title speaks of
  // two.
  const std::vector<CopyEntry> entries = entries_for(ids, library);
  const size_t n = entries.size();
  // all_of is true for an empty list, so the n == 0 case below must return before the plural
  // wording is reached. One link among the pictures is enough to make it "Items".
  const bool pictures = std::all_of(entries.begin(), entries.end(), is_picture);
  if (n == 1) return pictures ? "Copy the Picture" : "Copy";
  if (n == 0) return "Copy";
  return "Copy " + core::count_text(n) + (pictures ? " Pictures" : " Items");
}

std::string copied_label(const std::vector<CopyEntry>& entries) {
  if (entries.size() == 1) {
    const CopyEntry& entry = entries.front();
    if (std::holds_alternative<desktop::CopyPicture>(entry)) return "Copied the Picture";
    if (std::holds_alternative<desktop::CopyFile>(entry)) return "Copied the File";
    if (std::holds_alternative<desktop::CopyLink>(entry)) return std::string(kCopiedTheLink);
    // The other three entry types have returned by now, so this one is a note.
    return "Copied the Note";
  }
  const bool pictures = std::all_of(entries.begin(), entries.end(), is_picture);
  return "Copied " + core::count_text(entries.size()) + (pictures ? " Pictures" : " Items");
}

bool write_or_log(const std::vector<CopyEntry>& entries, kit::Platform& platform) {
  const util::Status written = desktop::write_pasteboard(entries, platform);
  if (!written.ok()) {
    copy_log()->warn("could not copy: {}", written.error().full());
    return false;
  }
  return true;
}

bool write_text_or_log(const std::string& text, kit::Platform& platform) {
  if (!platform.write_clipboard_text(text)) {
    copy_log()->warn("could not copy: the pasteboard refused the items");
    return false;
  }
  return true;
}

std::string copy_entries(const std::vector<CopyEntry>& entries, kit::Platform& platform) {
  // The label is built only after the clipboard took the entries.
  return write_or_log(entries, platform) ? copied_label(entries) : std::string(kCopyFailed);
}

std::string copied_notice(std::string_view value) {
  return "Copied " + std::string(value);
}

std::string copy_text(const std::string& text, std::string done, kit::Platform& platform) {
  // `done` is moved out only on success; after a refused write it is dropped and the failure
  // notice returned.
  return write_text_or_log(text, platform) ? std::move(done) : std::string(kCopyFailed);
}

}  // namespace copy
