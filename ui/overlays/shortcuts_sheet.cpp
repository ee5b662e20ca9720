#include "ui/overlays/shortcuts_sheet.h"

#include <algorithm>
#include <utility>

#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/core/palette.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/views/scroll_frame.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/section_label.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

constexpr float kHeaderHeight = 56;
constexpr float kPad = 24;
constexpr float kTitleSize = 17;
constexpr int kTitleWeight = 600;
constexpr float kColumnGap = 32;
constexpr float kSectionGap = 26;
constexpr float kRowGap = 10;

using core::cap_text;

// Two ways to the same thing: "Escape or Ctrl+[".
std::string either(const std::string& one, const std::string& other) {
  return one + " or " + other;
}

// The title of action A.
template <class A>
std::string title() {
  return std::string(core::kActionFacts<A>.title);
}

// The row of action A: its keys and its title, unless the sheet says `label`.
template <class A>
ShortcutEntry row(std::string_view label = core::kActionFacts<A>.title) {
  return {cap_text(A{}), std::string(label)};
}

// A click with the modifiers held: "Ctrl+Click".
std::string click_with(const kit::Modifiers& modifiers) {
  return kit::modifiers_text(modifiers) + "Click";
}

Element column(const std::vector<ShortcutSection>& table, float keys_width,
               const theme::Theme& theme) {
  auto out = div().flex_1().min_w(0).flex_col().gap(kSectionGap);
  for (Element& section : shortcut_sections(table, keys_width, theme)) {
    out.child(std::move(section));
  }
  return out;
}

}  // namespace

float shortcuts_sheet_height(float window_height) {
  return std::clamp(window_height - kShortcutsMargin, kShortcutsMinHeight, kShortcutsMaxHeight);
}

// Every key text is the key map's own (`core::cap_text`), so a changed binding shows here too.
const std::vector<ShortcutSection>& shortcuts_left() {
  static const std::vector<ShortcutSection> table{
      {"SELECTING",
       {{click_with({.control = true}), "Add One to the Selection"},
        {click_with({.shift = true}), "Select Everything Between"},
        row<core::SelectAll>(),
        row<core::DeselectAll>()}},
      {"COLLECTING",
       {row<core::PasteItems>("Paste Files, Pictures, Links or Text"), row<core::ImportFiles>(),
        row<core::CaptureScreenshot>(), row<core::NewNote>()}},
      {"COPY",
       {row<core::CopyItems>("Copy the Pictures"), row<core::CopyColour>(), row<core::CopyPath>(),
        row<core::OpenSource>("Open the Link")}},
      {"GETTING AROUND",
       {row<core::Search>(),
        {cap_text(core::MoveUp{}) + cap_text(core::MoveDown{}) + cap_text(core::MoveLeft{}) +
             cap_text(core::MoveRight{}),
         "Move Between Items"},
        row<core::Open>(),
        {either(cap_text(core::Cancel{}), cap_text(core::Back{})), title<core::Back>()},
        row<core::Forward>(),
        row<core::ToggleSidebar>()}},
      {"ON A BOARD", {row<core::ZoomIn>(), row<core::ZoomOut>(), row<core::ZoomFit>()}},
  };
  return table;
}

const std::vector<ShortcutSection>& shortcuts_right() {
  static const std::vector<ShortcutSection> table{
      {"ON A SELECTED ITEM",
       {{either(cap_text(core::ToggleInfo{}, "i"), cap_text(core::ToggleInfo{}, "]")), "Get Info"},
        row<core::RenameItem>(),
        row<core::EditNote>(),
        row<core::MoveToCollection>(),
        row<core::ToggleFavourite>(),
        row<core::Hide>("Hide from the All View"),
        row<core::TogglePreview>("Preview"),
        row<core::Delete>()}},
      {"YOUR LIBRARY", {row<core::NewCollection>(), row<core::Undo>(), row<core::EmptyTrash>()}},
      {"VIEWS",
       {row<core::ViewCards>(), row<core::ViewList>(), row<core::ViewTimeline>(),
        row<core::ViewCanvas>()}},
      {"APP",
       {row<core::OpenSettings>(),
        row<core::ToggleAppearance>(),
        {cap_text(core::ShowShortcuts{}, "?"), title<core::ShowShortcuts>()}}},
  };
  return table;
}

float shortcut_keys_width(const std::vector<ShortcutSection>& table, kit::TextSystem& text) {
  float widest = kShortcutKeysWidth;
  for (const ShortcutSection& section : table) {
    for (const ShortcutEntry& entry : section.rows) {
      widest = std::max(widest, keycap_width(entry.keys, text));
    }
  }
  return widest;
}

std::vector<Element> shortcut_sections(const std::vector<ShortcutSection>& table, float keys_width,
                                       const theme::Theme& theme) {
  std::vector<Element> out;
  out.reserve(table.size());
  for (const ShortcutSection& section : table) {
    auto element = div().flex_col().gap(kRowGap).child(
        widgets::section_label(std::string(section.heading), theme.color(palette::kDimText)));
    for (const ShortcutEntry& entry : section.rows) {
      element.child(shortcut_sheet_row(entry, keys_width, theme));
    }
    out.push_back(std::move(element));
  }
  return out;
}

Element shortcuts_sheet(const SlotFrame& slot, float window_height, kit::TextSystem& text) {
  const theme::Theme& t = slot.frame.theme;
  auto header =
      div()
          .id("shortcuts-header")
          .flex_row()
          .flex_none()
          .items_center()
          .h(kHeaderHeight)
          .p_x(kPad)
          .child(div()
                     .flex_1()
                     .min_w(0)
                     .text_size(kTitleSize)
                     .font_weight(kTitleWeight)
                     .text_color(t.color(palette::kStrongText))
                     .child("Keyboard Shortcuts"))
          .child(widgets::focusable(
              widgets::icon_button("shortcuts-close", "close", t, dismiss_on_click(slot.send)),
              "shortcuts-close", t));

  auto scroller = div()
                      .id("shortcuts-scroll")
                      .size_full()
                      .overflow_y_scroll()
                      .track_scroll(slot.shortcuts_scroll)
                      .pl(kPad)
                      .pr(kPad)
                      .pb(kPad)
                      .child(div()
                                 .flex_row()
                                 .items_start()
                                 .gap(kColumnGap)
                                 .child(column(shortcuts_left(),
                                               shortcut_keys_width(shortcuts_left(), text), t))
                                 .child(column(shortcuts_right(),
                                               shortcut_keys_width(shortcuts_right(), text), t)));
  auto body = div()
                  .id("shortcuts-body")
                  .flex_1()
                  .min_h(0)
                  .w_full()
                  .child(scroll::scroll_frame("shortcuts", slot.shortcuts_scroll, false, t,
                                              std::move(scroller)));

  auto sheet = sheet_chrome(div()
                                .id("shortcuts-sheet")
                                .flex_col()
                                .w(kShortcutsWidth)
                                .h(shortcuts_sheet_height(window_height))
                                .child(std::move(header))
                                .child(std::move(body)),
                            t);
  return sheet_layer("shortcuts-overlay", slot.frame, "shortcuts-scrim", std::move(sheet),
                     kShortcutsIn, slot.send);
}

}  // namespace overlays
