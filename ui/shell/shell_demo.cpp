// The prepared states VELLORAN_DEMO starts a library window in, for screenshots: splitting the
// value into state words and applying each to a new window.
#include "ui/shell/shell_demo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "kit/window.h"
#include "ui/media/preview_demo.h"
#include "ui/media/video_media.h"
#include "ui/shell/shell.h"
#include "ui/views/route_items.h"

namespace shell {

namespace {

constexpr std::array<std::string_view, 34> kStateWords{
    "selected", "multi", "preview", "preview-info", "info", "edit-note", "tags", "list", "timeline",
    "canvas", "launcher", "settings", "shortcuts", "nosidebar", "more-menu", "plus-menu", "picker",
    "context", "ocr", "ocr-full", "scrolled", "video", "links", "similar", "trash", "collection",
    "light", "ring", "shelf", "panel",
    // Preview: the first item of a kind ("image", "text", "link", "video"), previewed.
    "preview-of",
    // Preview of the first item of a kind with its opening transition held at a progress:
    // "preview-morph:<kind>:<0..1>" (half-way without a number).
    "preview-morph",
    // The keys of the open overlay, once its first frame is drawn: "tab:<n>" moves the focus ring
    // n controls along, "down:<n>" the hovered menu row n rows down (one without a number).
    "tab", "down"};

// Where the context menu of the "context" state opens.
constexpr kit::Point kDemoMenuAt{520, 260};
// The picture-text sheet of "ocr-full" is anchored this far from the window's right edge.
constexpr float kDemoSheetInset = 240;
// Where "preview-morph" holds the opening transition without a number.
constexpr float kDemoMorphAt = 0.5f;
// How far "scrolled" scrolls without a number.
constexpr float kDemoScroll = 600;

// Whether the text right after a "+" at `plus` starts with a known word.
bool known_word_after(std::string_view value, size_t plus) {
  std::string_view rest = value.substr(plus + 1);
  std::string_view word = rest.substr(0, rest.find_first_of(":+"));
  return std::find(kStateWords.begin(), kStateWords.end(), word) != kStateWords.end();
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first page whose lower-cased name begins with the lower-cased argument; the first page
// for an empty argument or one that begins no name.
overlays::SettingsPage settings_page_for(std::string_view argument) {
  if (argument.empty()) return overlays::SettingsPage::General;
  const std::string wanted = lower(argument);
  for (size_t index = 0; index < overlays::kSettingsPageCount; ++index) {
    const auto page = static_cast<overlays::SettingsPage>(index);
    if (lower(overlays::settings_page_name(page)).starts_with(wanted)) return page;
  }
  return overlays::SettingsPage::General;
}

// The argument as a decimal number, or `fallback`.
float number_or(std::string_view text, float fallback) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return fallback;
  }
  return value;
}

std::vector<std::string> first_ids(const std::vector<records::ItemPtr>& items, size_t n) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < std::min(n, items.size()); ++i) ids.push_back(items[i]->id);
  return ids;
}

// The first of `items` of `kind`, if any.
const records::Item* first_of_kind(const std::vector<records::ItemPtr>& items,
                                   records::ItemKind kind) {
  for (const records::ItemPtr& item : items) {
    if (item->kind == kind) return item.get();
  }
  return nullptr;
}

// The item with the longest text in its picture (the later on a tie), if any has one.
const records::Item* longest_reading(const std::vector<records::ItemPtr>& items) {
  const records::Item* best = nullptr;
  size_t best_length = 0;
  for (const records::ItemPtr& item : items) {
    if (!item->ocrText) continue;
    const std::string_view text = *item->ocrText;
    if (text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos) continue;
    if (!best || text.size() >= best_length) {
      best = item.get();
      best_length = text.size();
    }
  }
  return best;
}

}  // namespace

std::vector<std::string> demo_states(std::string_view value) {
  std::vector<std::string> states;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+' && known_word_after(value, i)) {
      states.emplace_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  states.emplace_back(value.substr(start));
  return states;
}

void Shell::apply_demo(std::string_view value, kit::Window& window, Cx& cx) {
  animate = false;
  // Selects the item and previews it.
  const auto preview_item = [this](const std::string& id) {
    selection = {id};
    media.preview = id;
  };
  for (const std::string& piece : demo_states(value)) {
    const size_t colon = piece.find(':');
    const std::string_view name = std::string_view(piece).substr(0, colon);
    const std::string_view argument =
        colon == std::string::npos ? std::string_view() : std::string_view(piece).substr(colon + 1);
    const records::LibraryPtr lib = library(cx.app());
    const std::vector<records::ItemPtr> items = views::items_for(route, *lib);
    const std::vector<std::string> first = first_ids(items, 1);

    if (name == "selected") {
      selection = first;
    } else if (name == "multi") {
      selection = first_ids(items, 3);
    } else if (name == "preview" || name == "preview-info") {
      if (items.size() >= 3) {
        preview_item(items[2]->id);
      } else {
        selection.clear();
        media.preview.reset();
      }
      if (name == "preview-info") info.info_visible = true;
    } else if (name == "info" || name == "edit-note" || name == "tags") {
      selection = first;
      info.info_visible = true;
      // Info panel: "info:<kind>" shows the first item of that kind ("image", "link", "text",
      // "video", "file").
      if (name == "info" && !argument.empty()) {
        if (const records::Item* item = first_of_kind(items, records::ItemKind::parse(argument))) {
          selection = {item->id};
        }
      }
      if (!first.empty() && name == "edit-note") begin_note(first.front(), window, cx);
      if (!first.empty() && name == "tags") begin_tags(first.front(), window, cx);
    } else if (name == "list") {
      body.view_mode = views::ViewMode::List;
    } else if (name == "timeline") {
      body.view_mode = views::ViewMode::Timeline;
    } else if (name == "canvas") {
      body.view_mode = views::ViewMode::Canvas;
    } else if (name == "launcher") {
      open_launcher(window, cx);
      if (overlays.launcher) {
        overlays.launcher->update(cx.app(), [&](::launcher::LauncherView& view, auto& lcx) {
          view.set_query(std::string(argument), lcx);
        });
      }
    } else if (name == "settings") {
      // "settings:<page>:<y>" also scrolls the page y px down.
      const size_t colon2 = argument.find(':');
      overlays.overlay = overlays::Overlay::Settings{settings_page_for(argument.substr(0, colon2))};
      if (colon2 != std::string_view::npos) {
        scroll_handles.settings.set_offset({0, -number_or(argument.substr(colon2 + 1), 0)});
        overlays.overlay_seen = overlays.overlay.kind();
      }
    } else if (name == "shortcuts") {
      overlays.overlay = overlays::Overlay::Shortcuts{};
    } else if (name == "nosidebar") {
      sidebar.sidebar_visible = false;
      sidebar.sidebar_slide = widgets::Slide{std::nullopt, 0, 0};
    } else if (name == "more-menu") {
      overlays.overlay = overlays::Overlay::MoreMenu{};
    } else if (name == "plus-menu") {
      overlays.overlay = overlays::Overlay::PlusMenu{};
    } else if (name == "picker") {
      selection = first;
      open_picker(first, window, cx);
    } else if (name == "context") {
      std::vector<std::string> ids;
      if (items.size() >= 2) ids = {items[1]->id};
      selection = ids;
      overlays.overlay = overlays::Overlay::ContextMenu{
          overlays::MenuTarget{overlays::MenuTarget::Items{std::move(ids)}}, kDemoMenuAt};
    } else if (name == "ocr" || name == "ocr-full") {
      if (const records::Item* item = longest_reading(items)) {
        selection = {item->id};
        info.info_visible = true;
        if (name == "ocr-full") {
          const kit::Size size = window.viewport_size();
          overlays.overlay = overlays::Overlay::PictureText{
              item->id, {size.width - kDemoSheetInset, size.height * 0.5f}};
        }
      }
    } else if (name == "scrolled") {
      const kit::Point offset{0, -number_or(argument, kDemoScroll)};
      scroll_handles.workspace.set_offset(offset);
      scroll_handles.shortcuts.set_offset(offset);
      scroll_handles.info.set_offset(offset);
      overlays.overlay_seen = overlays.overlay.kind();
    } else if (name == "video") {
      const bool web = argument == "link";
      for (const records::ItemPtr& item : items) {
        const auto source = playback::video_media(*item);
        if (source && source->is_file() != web) {
          preview_item(item->id);
          break;
        }
      }
    } else if (name == "links") {
      route = views::Route::Links{};
    } else if (name == "similar") {
      for (const records::ItemPtr& item : items) {
        if (lib->embedding(item->id)) {
          route = views::Route::Similar{item->id};
          break;
        }
      }
    } else if (name == "preview-of") {
      // Preview: the first item of the kind named by the argument.
      if (const records::Item* item = first_of_kind(items, records::ItemKind::parse(argument))) {
        preview_item(item->id);
      }
    } else if (name == "preview-morph") {
      const size_t colon2 = argument.find(':');
      const records::ItemKind kind = records::ItemKind::parse(argument.substr(0, colon2));
      const float at = colon2 == std::string_view::npos
                           ? kDemoMorphAt
                           : number_or(argument.substr(colon2 + 1), kDemoMorphAt);
      if (const records::Item* item = first_of_kind(items, kind)) {
        preview_item(item->id);
        preview_demo::hold(cx.weak_entity(), at);
      }
    } else if (name == "tab" || name == "down") {
      const int times = static_cast<int>(number_or(argument, 1));
      const bool tab = name == "tab";
      window.after_next_frame(
          [weak = cx.weak_entity(), times, tab](kit::Window& shown, kit::App& app) {
            weak.update(app, [&](Shell& self, Cx& cx) {
              for (int i = 0; i < times; ++i) {
                if (tab) {
                  shown.move_focus(1);
                } else {
                  self.carry_out(overlays::Command{overlays::MoveMenuHover{1}}, shown, cx);
                }
              }
            });
          });
    } else if (name == "trash") {
      route = views::Route::Trash{};
    } else if (name == "collection") {
      for (const records::Collection& c : lib->collections()) {
        if (c.live() && c.name == argument) {
          route = views::Route::Collection{c.id};
          break;
        }
      }
    }
  }
  media.no_preview_seen = !media.preview;
  demo_front_pending = true;
  cx.spawn([id = window.id()](kit::WeakEntity<Shell> weak, kit::App& app) -> kit::Task {
      co_await app.timer(kit::milliseconds(kDemoFrontMs));
      weak.update(app, [&](Shell& self, Cx&) {
        self.demo_front_pending = false;
        if (kit::Window* shown = app.window(id)) shown->show(false);
      });
    }).detach();
}

}  // namespace shell
