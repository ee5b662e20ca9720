// Copying from the window: the target items, their file paths, and the current item's colour.
// A notice says "Copied …" only when the clipboard took the copy.
#include <optional>
#include <string>

#include <fmt/format.h>

#include "library/util/unicode.h"
#include "ui/desktop/copy.h"
#include "ui/shell/shell.h"

namespace shell {

void Shell::copy_items(Cx& cx) {
  const std::vector<copy::CopyEntry> entries = copy::entries_for(targets(), *library(cx.app()));
  if (entries.empty()) {
    toast(std::string(copy::kNothingToCopy), false, cx);
    return;
  }
  toast(copy::copy_entries(entries, cx.app().platform()), false, cx);
}

void Shell::copy_paths(Cx& cx) {
  const records::LibraryPtr lib = library(cx.app());
  std::string text;
  for (const std::string& id : targets()) {
    const records::Item* item = lib->item(id);
    if (!item || !item->path) continue;
    if (!text.empty()) text += '\n';
    text += util::unicode::sanitize_utf8((*item->path).string());
  }
  if (text.empty()) {
    toast(std::string(copy::kNoFilesToCopy), false, cx);
    return;
  }
  toast(copy::copy_text(text, std::string(copy::kCopiedThePath), cx.app().platform()), false, cx);
}

void Shell::copy_colour(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const records::Item* item = id ? library(cx.app())->item(*id) : nullptr;
  if (!item) return;
  std::string colour;
  if (!item->colors.empty()) {
    colour = std::string(*item->colors.begin());
  } else if (const auto thumb = library_model.read(cx.app()).thumb(item->id);
             thumb && !thumb->palette.empty()) {
    const thumbs::Rgb& rgb = thumb->palette.front();
    colour = fmt::format("#{:02X}{:02X}{:02X}", rgb.r, rgb.g, rgb.b);
  }
  if (colour.empty()) return;
  toast(copy::copy_text(colour, copy::copied_notice(colour), cx.app().platform()), false, cx);
}

}  // namespace shell
