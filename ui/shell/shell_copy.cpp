// Copying from the window: the target items, their file paths, and the current item's colour.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "library/util/unicode.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

// What one copied item gives the clipboard.
enum class Copied { Picture, File, Link, Note };

struct Copies {
  kit::ClipboardWrite write;
  std::vector<Copied> kinds;
};

bool file_exists(const model::Item& item) {
  std::error_code ec;
  return item.path && std::filesystem::exists(*item.path, ec);
}

Copies copies_of(const std::vector<std::string>& ids, const model::Library& library) {
  Copies copies;
  std::vector<std::string> texts;
  for (const std::string& id : ids) {
    const model::Item* item = library.item(id);
    if (!item) continue;
    if (item->kind == model::ItemKind::Link) {
      if (!item->sourceURL) continue;
      texts.push_back(*item->sourceURL);
      copies.kinds.push_back(Copied::Link);
    } else if (item->kind == model::ItemKind::Text) {
      if (!item->note || util::unicode::trim(*item->note).empty()) continue;
      texts.emplace_back(*item->note);
      copies.kinds.push_back(Copied::Note);
    } else if (file_exists(*item)) {
      copies.write.file_paths.push_back((*item->path).string());
      copies.kinds.push_back(item->kind == model::ItemKind::Image ? Copied::Picture : Copied::File);
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) copies.write.text += (i ? "\n" : "") + texts[i];
  return copies;
}

std::string copied_label(const std::vector<Copied>& kinds) {
  if (kinds.size() == 1) {
    switch (kinds.front()) {
      case Copied::Picture:
        return "Copied the Picture";
      case Copied::File:
        return "Copied the File";
      case Copied::Link:
        return "Copied the Link";
      case Copied::Note:
        return "Copied the Note";
    }
  }
  const bool pictures =
      std::all_of(kinds.begin(), kinds.end(), [](Copied k) { return k == Copied::Picture; });
  return pictures ? fmt::format("Copied {} Pictures", kinds.size())
                  : fmt::format("Copied {} Items", kinds.size());
}

}  // namespace

void Shell::copy_items(Cx& cx) {
  const Copies copies = copies_of(targets(), *library(cx.app()));
  if (copies.kinds.empty()) {
    toast("Nothing to Copy", false, cx);
    return;
  }
  cx.app().platform().write_clipboard(copies.write);
  toast(copied_label(copies.kinds), false, cx);
}

void Shell::copy_paths(Cx& cx) {
  const model::LibraryPtr lib = library(cx.app());
  std::string text;
  for (const std::string& id : targets()) {
    const model::Item* item = lib->item(id);
    if (!item || !item->path) continue;
    text += (text.empty() ? "" : "\n") + (*item->path).string();
  }
  if (text.empty()) {
    toast("No Files to Copy", false, cx);
    return;
  }
  cx.app().platform().write_clipboard_text(text);
  toast("Copied the File Path", false, cx);
}

void Shell::copy_colour(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const model::Item* item = id ? library(cx.app())->item(*id) : nullptr;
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
  cx.app().platform().write_clipboard_text(colour);
  toast("Copied " + colour, false, cx);
}

}  // namespace shell
