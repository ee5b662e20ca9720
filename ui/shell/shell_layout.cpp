// The library window's drawing: for now a header, a plain list of the route's items standing in
// for the workspace views, the notice and a plain settings sheet in the overlay slot.
#include <algorithm>
#include <string>

#include "kit/animation.h"
#include "kit/app.h"
#include "kit/list.h"
#include "kit/scrollbar.h"
#include "kit/window.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

// The word shown for a kind.
std::string kind_label(model::ItemKind kind) {
  switch (kind) {
    case model::ItemKind::Image:
      return "Image";
    case model::ItemKind::Video:
      return "Video";
    case model::ItemKind::Link:
      return "Link";
    case model::ItemKind::Text:
      return "Text";
    case model::ItemKind::File:
      return "File";
    case model::ItemKind::Other:
      break;
  }
  return "Other";
}

}  // namespace

void Shell::set_sidebar_visible(bool visible, Cx& cx) {
  if (visible == sidebar_visible) return;
  const kit::Instant now = cx.app().now();
  sidebar_slide.from = sidebar_slide.value(now, kSidebarSlideMs);
  sidebar_slide.to = visible ? 1.0f : 0.0f;
  sidebar_slide.start = now;
  ++sidebar_slide_gen;
  sidebar_visible = visible;
  cx.notify();
}

void Shell::refresh_list(kit::App& app) {
  const model::LibraryPtr& lib = library(app);
  listed_from_ = lib;
  listed_.clear();
  for (const model::ItemPtr& item : items_for(route, *lib)) listed_.push_back(item.get());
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

Element Shell::render_header(const kit::App& app) const {
  const theme::Theme& t = current_theme(app);
  const model::LibraryPtr& lib = library(app);
  const size_t n = listed_.size();
  return div()
      .id("shell-header")
      .flex_row()
      .items_center()
      .gap(12)
      .h(kHeaderHeight)
      .flex_none()
      .p_x(20)
      .border_b(1)
      .border_color(t.color(9))
      .child(div().font_weight(600).text_size(15).child(route.title(*lib)))
      .child(div().id("shell-count").text_color(t.color(13)).child(model::count_items(n)));
}

Element Shell::render_rows(kit::Window& window, Cx& cx) {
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
        .child(div().id("shell-empty").text_color(t.color(13)).child("Your library is empty"));
  }
  auto build = [&](kit::Range range, kit::Window&, kit::App&) {
    std::vector<Element> rows;
    rows.reserve(range.size());
    for (size_t i = range.start; i < range.end; ++i) rows.push_back(render_row(i, cx));
    return rows;
  };
  // Keyboard moves bring the last selected row into view.
  if (!selection.empty()) {
    for (size_t i = 0; i < listed_.size(); ++i) {
      if (listed_[i]->id == selection.back()) list_.scroll_to_index(i);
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
                             kit::ScrollbarStyle::inked(t.color(32))}));
  return area;
}

Element Shell::render_row(size_t index, Cx& cx) const {
  const theme::Theme& t = current_theme(cx.app());
  const model::Item& item = *listed_[index];
  const bool selected = std::find(selection.begin(), selection.end(), item.id) != selection.end();
  return div()
      .id("shell-row-" + item.id)
      .flex_row()
      .items_center()
      .gap(16)
      .p_x(20)
      .cursor_pointer()
      .when(selected, [&](Element& e) { e.bg(t.color(11)); })
      .hover([c = t.color(5)](kit::StyleRefinement& s) { s.bg(c); })
      .on_click(cx.listener([index](Shell& self, const kit::ClickEvent& e, kit::Window&, Cx& cx) {
        self.click_row(index, e.modifiers(), cx);
      }))
      .child(div().w(64).flex_none().text_color(t.color(13)).child(kind_label(item.kind)))
      .child(div().flex_1().min_w(0).truncate().child(item.display_title));
}

Element Shell::render_notice(kit::Window&, Cx& cx) const {
  const theme::Theme& t = current_theme(cx.app());
  const std::optional<ShownNotice> notice = shown_notice(cx.app());
  const bool leaving = !notice->busy && toast_phase == ToastPhase::Leaving;
  auto box = div()
                 .id("toast")
                 .flex_row()
                 .items_center()
                 .gap(12)
                 .h(40)
                 .p_x(16)
                 .rounded(10)
                 .bg(t.color(19))
                 .border(1)
                 .border_color(t.color(20))
                 .shadow({{t.color(31), {0, 8}, 24, 0}})
                 .child(div().id("toast-text").whitespace_nowrap().child(notice->text));
  if (leaving && animations_on()) {
    box.with_animation("toast-out-" + std::to_string(toast_gen),
                       {kit::milliseconds(kToastLeaveMs), kit::ease_out_quint, kit::Playback::Once},
                       [](Element& e, float p) { e.opacity(1 - p); });
  }
  if (notice->undo) {
    box.child(div()
                  .id("toast-undo")
                  .font_weight(600)
                  .text_color(t.color(16))
                  .cursor_pointer()
                  .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                           Cx& cx) { self.undo_from_toast(cx); }))
                  .child("Undo"));
  }
  return div().absolute().left(0).right(0).bottom(24).flex_row().justify_center().child(
      std::move(box));
}

Element Shell::render_overlay(Cx& cx) const {
  const theme::Theme& t = current_theme(cx.app());
  return div()
      .id("overlay-scrim")
      .absolute()
      .inset(0)
      .bg(t.color(25))
      .flex_col()
      .items_center()
      .justify_center()
      .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window& window, Cx& cx) {
        self.close_overlay(window, cx);
      }))
      .child(div()
                 .id("settings-sheet")
                 .w(560)
                 .h(380)
                 .rounded(14)
                 .bg(t.color(23))
                 .p(24)
                 .occlude()
                 .child(div().font_weight(600).text_size(17).child("Settings")));
}

Element Shell::render(kit::Window& window, Cx& cx) {
  reduce_motion = cx.app().reduce_motion();
  if (preview && !library(cx.app())->item(*preview)) {
    preview.reset();
    preview_caches = {};
  }
  refresh_list(cx.app());
  const theme::Theme& t = current_theme(cx.app());
  auto root = div()
                  .id("shell")
                  .key_context("Shell")
                  .track_focus(focus)
                  .relative()
                  .size_full()
                  .flex_col()
                  .bg(t.color(0))
                  .text_color(t.color(12))
                  .text_size(13)
                  .line_height(18);
  root = add_adding_handlers(add_action_handlers(std::move(root), cx), cx);
  root.child(render_header(cx.app())).child(render_rows(window, cx));
  if (shown_notice(cx.app())) root.child(render_notice(window, cx));
  if (!overlay.is_none()) root.child(render_overlay(cx));
  return root;
}

}  // namespace shell
