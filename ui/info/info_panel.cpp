// The info panel's frame: which item it shows, the header with its close button, the empty
// state, the scrolling body with its sections in order, the thumbnail block with the kind badge,
// and the footer with the item toolbar; the block and the footer collapse while the preview is
// open. An open editor's item is shown whatever is selected, and an editor whose item went while
// it was open stays in front of all that.
#include "ui/info/info_panel.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/info/info_pieces.h"
#include "ui/info/info_text.h"
#include "ui/info/item_toolbar.h"
#include "ui/views/scroll_frame.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icons.h"

namespace info {

namespace {

using kit::div;
using kit::Element;

constexpr float kOuterPad = 4;
constexpr float kBoxRadius = 11;
constexpr float kHeaderHeight = 52;
constexpr float kHeaderPadX = 16;
constexpr float kHeaderGap = 8;
constexpr float kTitleText = 15;
constexpr int kTitleWeight = 600;
constexpr float kEmptyText = 13;
constexpr float kContentPad = 16;

constexpr float kThumbHeight = 240;
constexpr float kPlaceholderHeight = 160;
constexpr float kThumbBelow = 18;
constexpr float kThumbRadius = 12;
constexpr float kPlaceholderIcon = 28;
constexpr float kBadgeInset = 10;
constexpr float kBadgePadY = 3;
constexpr float kBadgePadX = 7;
constexpr float kBadgeRadius = 6;
constexpr float kBadgeShade = 0.45f;
constexpr float kBadgeText = 10.5f;
constexpr int kBadgeWeight = 700;
constexpr float kFooterHeight = 60;
constexpr float kFooterPadX = 16;

// The kind badge's text: the file's extension, else "NOTE" for a note and "LINK" for a link.
std::optional<std::string> badge_text(const records::Item& item) {
  if (auto extension = item.extension()) return extension;
  if (item.kind == records::ItemKind::Text) return std::string("NOTE");
  if (item.kind == records::ItemKind::Link) return std::string("LINK");
  return std::nullopt;
}

std::string_view placeholder_icon(records::ItemKind kind) {
  if (kind == records::ItemKind::Text) return "quote";
  if (kind == records::ItemKind::Link) return "globe";
  return "document";
}

// The thumbnail block and its full height.
std::pair<Element, float> thumb_block(const InfoFrame& view, const records::Item& item,
                                      const theme::Theme& theme) {
  Element block = div().id("info-thumb").relative().w_full().pb(kThumbBelow);
  float height = kPlaceholderHeight;
  if (const auto thumb = view.model.thumb(item.id)) {
    height = kThumbHeight;
    block.child(kit::img(thumb->path.string()).w_full().h(kThumbHeight).rounded(kThumbRadius));
  } else {
    block.child(div()
                    .w_full()
                    .h(kPlaceholderHeight)
                    .rounded(kThumbRadius)
                    .bg(theme.color(palette::kRaisedSurface))
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .child(icons::icon(placeholder_icon(item.kind), kPlaceholderIcon)
                               .text_color(theme.color(palette::kDimText))));
  }
  if (auto badge = badge_text(item)) {
    block.child(div()
                    .id("info-badge")
                    .absolute()
                    .top(kBadgeInset)
                    .left(kBadgeInset)
                    .p_y(kBadgePadY)
                    .p_x(kBadgePadX)
                    .rounded(kBadgeRadius)
                    .bg(kit::black().with_alpha(kBadgeShade))
                    .text_size(kBadgeText)
                    .font_weight(kBadgeWeight)
                    .text_color(kit::white())
                    .child(std::move(*badge)));
  }
  return {std::move(block), height + kThumbBelow};
}

// Whether the thumbnail block and the footer are built: the preview is closed, or it opened less
// than the collapse time ago.
bool collapsing_shown(const media::PreviewState& preview, kit::Instant now) {
  if (!preview.preview) return true;
  return preview.preview_slide_end && now < *preview.preview_slide_end;
}

// The share (0 to 1) of the block and the footer shown in this frame; without animations, the
// end at once.
float collapse_value(const media::PreviewState& preview, bool animate, kit::Window& window) {
  const bool open = preview.preview.has_value();
  if (preview.preview_slide_gen == 0 || !animate) return open ? 0.0f : 1.0f;
  // Without a recorded start the change shows its end at once.
  float from = open ? 1.0f : 0.0f;
  float to = open ? 0.0f : 1.0f;
  float t = 1;
  if (const auto& start = preview.preview_slide.start) {
    from = preview.preview_slide.from;
    to = preview.preview_slide.to;
    const double elapsed = kit::to_milliseconds(window.frame_time() - *start);
    t = static_cast<float>(std::clamp(elapsed / kCollapseMs, 0.0, 1.0));
  }
  if (t < 1) window.request_animation_frame();
  return from + t * (to - from);
}

// `content` in a clipping wrapper whose height and opacity follow the collapse.
Element collapse_wrapper(std::string id, Element content, float full, float value) {
  return div()
      .id(std::move(id))
      .w_full()
      .flex_none()
      .overflow_hidden()
      .h(full * value)
      .opacity(value)
      .child(std::move(content));
}

// The item of an editor open in the panel (the rename, the note or the tags) that the library
// no longer holds: its editors stay in front, with the keys, until they are left.
std::optional<std::string> gone_item(const InfoState& state, const InfoFrame& view) {
  const records::Library& library = *view.frame.library;
  auto gone = [&](const std::string& id) { return !library.item(id); };
  if (view.rename && gone(view.rename->item)) return view.rename->item;
  if (state.note_editor && gone(state.note_editor->item)) return state.note_editor->item;
  if (state.tag_editor && gone(state.tag_editor->item)) return state.tag_editor->item;
  return std::nullopt;
}

// The item of an editor open in the panel, which the panel goes on showing while the editor is
// open even when the selection moves on without it (an add in another window selects what it
// added): the editor stays in front, with the keys, until it is left.
std::optional<std::string> edited_item(const InfoState& state, const InfoFrame& view) {
  if (view.rename) return view.rename->item;
  if (state.note_editor) return state.note_editor->item;
  if (state.tag_editor) return state.tag_editor->item;
  return std::nullopt;
}

// The body for an item that went while its editors were open: those editors, scrolling as the
// sections do, without the thumbnail block and the footer.
Element gone_body(const InfoState& state, const InfoFrame& view, const std::string& id,
                  const theme::Theme& theme) {
  Element content = div()
                        .id("info-scroll")
                        .size_full()
                        .overflow_y_scroll()
                        .track_scroll(view.scroll)
                        .p(kContentPad);
  add_gone_editors(content, state, view, id, theme);
  return div().flex_1().min_h(0).flex_col().child(
      scroll::scroll_frame("info", view.scroll, false, theme, std::move(content)));
}

}  // namespace

Element panel_body(const InfoState& state, const InfoFrame& view, const records::ItemPtr& item,
                   const theme::Theme& theme, kit::Window& window) {
  const records::LibraryPtr& library = view.frame.library;
  const bool with_collapsing = collapsing_shown(view.preview, window.frame_time());
  const float value =
      with_collapsing ? collapse_value(view.preview, view.frame.animations_on, window) : 0.0f;

  Element content = div()
                        .id("info-scroll")
                        .size_full()
                        .overflow_y_scroll()
                        .track_scroll(view.scroll)
                        .pl(kContentPad)
                        .pr(kContentPad)
                        .pb(kContentPad);
  if (with_collapsing) {
    auto [block, full] = thumb_block(view, *item, theme);
    content.child(collapse_wrapper("info-thumb-slide", std::move(block), full, value));
  }
  add_name_and_note(content, state, view, *item, theme);
  add_facts(content, *item, *library, theme, view.send);
  add_picture_text(content, view, *item, theme);
  add_tags(content, state, view, *item, *library, theme, window.app());
  add_find(content, *item, *library, theme, view.send);
  add_ai(content, *item, theme, view.send, window.app());
  add_colours(content, view, *item, theme);

  Element body =
      div()
          .flex_1()
          .min_h(0)
          .flex_col()
          .child(div().flex_1().min_h(0).flex_col().child(
              scroll::scroll_frame("info", view.scroll, false, theme,
                                   std::move(content))));
  if (with_collapsing) {
    Element footer = div()
                         .id("info-footer")
                         .w_full()
                         .h(kFooterHeight)
                         .flex_none()
                         .p_x(kFooterPadX)
                         .border_t(1)
                         .border_color(theme.color(palette::kFaintInk))
                         .flex_row()
                         .items_center()
                         .child(item_toolbar(view.toolbar, "info", *item, true, theme));
    body.child(collapse_wrapper("info-footer-slide", std::move(footer), kFooterHeight, value));
  }
  return body;
}

kit::Element render_info_panel(const InfoState& state, const InfoFrame& view,
                               kit::Window& window) {
  const theme::Theme& t = view.frame.theme;
  const records::LibraryPtr& lib = view.frame.library;
  std::optional<std::string> shown = edited_item(state, view);
  if (!shown) shown = view.preview.preview;
  if (!shown && !view.selection.empty()) shown = view.selection.back();
  const records::ItemPtr item = shown ? lib->entry(*shown) : nullptr;

  const std::string title = info::panel_title(view.selection.size());
  kit::Element header =
      kit::div()
          .id("info-header")
          .h(info::kHeaderHeight)
          .flex_none()
          .p_x(info::kHeaderPadX)
          .flex_row()
          .items_center()
          .gap(info::kHeaderGap)
          .child(kit::div()
                     .id("info-title")
                     .flex_1()
                     .min_w(0)
                     .truncate()
                     .text_size(info::kTitleText)
                     .font_weight(info::kTitleWeight)
                     .text_color(t.color(palette::kStrongText))
                     .child(title))
          .child(widgets::icon_button(
              "info-close", "close", t,
              [send = view.send](const kit::ClickEvent&, kit::Window& window, kit::App& app) {
                send(CloseInfo{}, window, app);
              }));

  kit::Element box = kit::div()
                    .id("info-box")
                    .size_full()
                    .rounded(info::kBoxRadius)
                    .border(1)
                    .border_color(t.color(palette::kFaintInk))
                    .bg(t.color(palette::kBaseSurface))
                    .flex_col()
                    .overflow_hidden()
                    .child(std::move(header));
  if (const std::optional<std::string> gone = gone_item(state, view)) {
    box.child(gone_body(state, view, *gone, t));
  } else if (item) {
    box.child(info::panel_body(state, view, item, t, window));
  } else {
    box.child(kit::div()
                  .id("info-empty")
                  .flex_1()
                  .flex_row()
                  .items_center()
                  .justify_center()
                  .text_size(info::kEmptyText)
                  .text_color(t.color(palette::kDimText))
                  .child("Select something to see its details."));
  }
  return kit::div()
      .id("info-panel")
      .w(info::kPanelWidth)
      .h_full()
      .flex_none()
      .p(info::kOuterPad)
      .child(std::move(box));
}

}  // namespace info
