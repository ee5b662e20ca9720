// Today's plain list of the route's items, standing in for the workspace views in the content
// card: one row per item with its kind and title, only the rows in view built, with click,
// Ctrl-click and Shift-click selection.
#include <algorithm>
#include <string>

#include "kit/app.h"
#include "kit/list.h"
#include "kit/scrollbar.h"
#include "kit/window.h"
#include "ui/shell/hover.h"
#include "ui/shell/palette.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kRowGap = 16;
constexpr float kRowPadX = 20;
constexpr float kKindWidth = 64;

// The word shown for a kind.
std::string kind_label(model::ItemKind kind) {
  // The list says "File" where the sidebar's kind rows say "Documents".
  if (kind == model::ItemKind::File) return "File";
  return std::string(kind_name(kind));
}

}  // namespace

void Shell::refresh_list(kit::App& app) {
  const model::LibraryPtr& lib = library(app);
  // The list is made again only for a new snapshot or another route.
  if (lib == listed_from_ && route == listed_route_) return;
  listed_from_ = lib;
  listed_route_ = route;
  listed_.clear();
  for (const model::ItemPtr& item : items_for(route, *lib)) listed_.push_back(item.get());
}

bool Shell::tile_visible(const std::string& id) const {
  const kit::Range built = list_.built_range();
  for (size_t i = built.start; i < built.end && i < listed_.size(); ++i) {
    if (listed_[i]->id == id) return true;
  }
  return false;
}

void Shell::click_row(size_t index, const kit::Modifiers& mods, Cx& cx) {
  if (index >= listed_.size()) return;
  const std::string& id = listed_[index]->id;
  if (mods.command()) {
    if (std::erase(selection, id) == 0) selection.push_back(id);
  } else if (mods.shift) {
    size_t anchor = 0;
    if (!selection.empty()) {
      for (size_t i = 0; i < listed_.size(); ++i) {
        if (listed_[i]->id == selection.back()) anchor = i;
      }
    }
    for (size_t i = std::min(anchor, index); i <= std::max(anchor, index); ++i) {
      const std::string& each = listed_[i]->id;
      if (std::find(selection.begin(), selection.end(), each) == selection.end()) {
        selection.push_back(each);
      }
    }
  } else {
    selection = {id};
  }
  if (preview) preview = id;
  cx.notify();
}

Element Shell::render_workspace_body(kit::Window& window, Cx& cx) {
  const model::LibraryPtr lib = library(cx.app());
  if (preview) {
    if (const model::ItemPtr item = lib->entry(*preview)) return render_preview(item, cx);
  }
  refresh_list(cx.app());
  if (view_mode == ViewMode::Canvas && !listed_.empty()) {
    return render_canvas(workspace_size.width, workspace_size.height, window, cx);
  }
  return render_rows(window, cx);
}

Element Shell::render_rows(kit::Window& window, Cx& cx) {
  refresh_list(cx.app());
  const theme::Theme& t = current_theme(cx.app());
  rows_drawn_ = 0;
  if (listed_.empty()) {
    return div()
        .id("shell-list")
        .flex_1()
        .min_h(0)
        .flex_col()
        .items_center()
        .justify_center()
        .child(div()
                   .id("shell-empty")
                   .text_color(t.color(palette::kGreyText))
                   .child("Your library is empty"));
  }
  auto build = [&](kit::Range range, kit::Window&, kit::App&) {
    std::vector<Element> rows;
    rows.reserve(range.size());
    for (size_t i = range.start; i < range.end; ++i) rows.push_back(render_row(i, cx));
    return rows;
  };
  // Keyboard moves bring the last selected row into view.
  if (!selection.empty()) {
    const std::string& last = selection.back();
    for (size_t i = 0; i < listed_.size(); ++i) {
      if (listed_[i]->id == last) {
        list_.scroll_to_index(i);
        break;
      }
    }
  }
  auto rows =
      kit::list(window, "shell-list", list_, kit::Rows::uniform(listed_.size(), kRowHeight), build);
  rows_drawn_ = list_.built_count();
  Element area = div();
  area.relative()
      .flex_1()
      .min_h(0)
      .child(std::move(rows.size_full()))
      .child(kit::scrollbar("shell-list-bar", list_.scroll(),
                            {kit::ScrollbarAxes::Vertical, kit::ScrollbarVisibility::WhileScrolling,
                             kit::ScrollbarStyle::inked(t.color(palette::kInk))}));
  return area;
}

Element Shell::render_row(size_t index, Cx& cx) const {
  const theme::Theme& t = current_theme(cx.app());
  const model::Item& item = *listed_[index];
  const bool selected = std::find(selection.begin(), selection.end(), item.id) != selection.end();
  auto row = div()
                 .id("shell-row-" + item.id)
                 .flex_row()
                 .items_center()
                 .gap(kRowGap)
                 .p_x(kRowPadX)
                 .cursor_pointer()
                 .when(selected, [&](Element& e) { e.bg(t.color(palette::kStrongWash)); })
                 .on_click(cx.listener(
                     [index](Shell& self, const kit::ClickEvent& e, kit::Window&, Cx& cx) {
                       self.click_row(index, e.modifiers(), cx);
                     }))
                 .child(div()
                            .w(kKindWidth)
                            .flex_none()
                            .text_color(t.color(palette::kGreyText))
                            .child(kind_label(item.kind)))
                 .child(div().flex_1().min_w(0).truncate().child(item.display_title));
  return hover_fill(std::move(row), t, palette::kFaintInkWash);
}

}  // namespace shell
