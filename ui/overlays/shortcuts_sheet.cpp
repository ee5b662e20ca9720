#include "ui/overlays/shortcuts_sheet.h"

#include <algorithm>
#include <utility>

#include "ui/overlays/overlay_frame.h"
#include "ui/shell/icon_button.h"
#include "ui/shell/palette.h"
#include "ui/shell/section_label.h"
#include "ui/views/scroll_frame.h"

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

// Ctrl, Alt and Shift stand where the Command, Option and Shift glyphs would.
const std::vector<ShortcutSection>& shortcuts_left() {
  static const std::vector<ShortcutSection> table{
      {"SELECTING",
       {{"Ctrl+Click", "Add One to the Selection"},
        {"Shift+Click", "Select Everything Between"},
        {"Ctrl+A", "Select All"},
        {"Shift+Ctrl+A", "Deselect All"}}},
      {"COLLECTING",
       {{"Ctrl+V", "Paste Files, Pictures, Links or Text"},
        {"Ctrl+O", "Add Files"},
        {"Shift+Ctrl+S", "Capture Screenshot"},
        {"Alt+Ctrl+N", "New Note"}}},
      {"COPY",
       {{"Ctrl+C", "Copy the Pictures"},
        {"C", "Copy the Colour"},
        {"P", "Copy the File Path"},
        {"L", "Open the Link"}}},
      {"GETTING AROUND",
       {{"Ctrl+K", "Search"},
        {"↑↓←→", "Move Between Items"},
        {"Enter", "Open"},
        {"Esc or Ctrl+[", "Back"},
        {"Ctrl+]", "Forward"},
        {"[", "Show or Hide the Sidebar"}}},
      {"ON A BOARD",
       {{"Ctrl+=", "Zoom In"}, {"Ctrl+-", "Zoom Out"}, {"Ctrl+0", "Fit to the Window"}}},
  };
  return table;
}

const std::vector<ShortcutSection>& shortcuts_right() {
  static const std::vector<ShortcutSection> table{
      {"ON A SELECTED ITEM",
       {{"I or ]", "Get Info"},
        {"R", "Rename"},
        {"N", "Edit the Note"},
        {"M", "Move to Collection"},
        {"F", "Favourite"},
        {"H", "Hide from the All View"},
        {"Space", "Preview"},
        {"Backspace", "Delete"}}},
      {"YOUR LIBRARY",
       {{"Shift+Ctrl+N", "New Collection"},
        {"Ctrl+Z", "Undo"},
        {"Shift+Ctrl+Backspace", "Empty the Trash"}}},
      {"VIEWS",
       {{"Ctrl+Alt+1", "Cards"},
        {"Ctrl+Alt+2", "List"},
        {"Ctrl+Alt+3", "Timeline"},
        {"Ctrl+Alt+4", "Canvas"}}},
      {"APP",
       {{"Ctrl+,", "Settings"},
        {"Ctrl+Shift+L", "Switch Appearance"},
        {"?", "Keyboard Shortcuts"}}},
  };
  return table;
}

float shortcut_keys_width(kit::TextSystem& text) {
  float widest = kShortcutKeysWidth;
  for (const auto* table : {&shortcuts_left(), &shortcuts_right()}) {
    for (const ShortcutSection& section : *table) {
      for (const ShortcutEntry& entry : section.rows) {
        widest = std::max(widest, keycap_width(entry.keys, text));
      }
    }
  }
  return widest;
}

std::vector<Element> shortcut_sections(const std::vector<ShortcutSection>& table,
                                       float keys_width, const theme::Theme& theme) {
  std::vector<Element> out;
  out.reserve(table.size());
  for (const ShortcutSection& section : table) {
    auto element = div().flex_col().gap(kRowGap).child(
        shell::section_label(std::string(section.heading), theme.color(palette::kDimText)));
    for (const ShortcutEntry& entry : section.rows) {
      element.child(shortcut_sheet_row(entry, keys_width, theme));
    }
    out.push_back(std::move(element));
  }
  return out;
}

Element shortcuts_sheet(shell::Shell& shell, float window_height, shell::Shell::Cx& cx) {
  const theme::Theme& t = shell::current_theme(cx.app());
  const float keys_width = shortcut_keys_width(cx.app().text_system());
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
          .child(shell::icon_button("shortcuts-close", "close", t, dismiss_on_click(cx)));

  auto scroller = div()
                      .id("shortcuts-scroll")
                      .size_full()
                      .overflow_y_scroll()
                      .track_scroll(shell.scroll_handles.shortcuts)
                      .pl(kPad)
                      .pr(kPad)
                      .pb(kPad)
                      .child(div()
                                 .flex_row()
                                 .items_start()
                                 .gap(kColumnGap)
                                 .child(column(shortcuts_left(), keys_width, t))
                                 .child(column(shortcuts_right(), keys_width, t)));
  auto body = div().id("shortcuts-body").flex_1().min_h(0).w_full().child(
      scroll::scroll_frame("shortcuts", shell.scroll_handles.shortcuts, false, t,
                           std::move(scroller)));

  auto sheet = sheet_chrome(div()
                                .id("shortcuts-sheet")
                                .flex_col()
                                .w(kShortcutsWidth)
                                .h(shortcuts_sheet_height(window_height))
                                .child(std::move(header))
                                .child(std::move(body)),
                            t);
  return sheet_layer("shortcuts-overlay", shell, "shortcuts-scrim", std::move(sheet),
                     kShortcutsIn, cx);
}

}  // namespace overlays
