/*
 * Builds the keyboard shortcuts sheet from two fixed tables, one for each column. The tables take
 * their keys from the key map and mostly their labels from the action facts, through the small
 * templates below. At each render `shortcut_entry` turns every row into text twice: once in
 * `shortcut_keys_width`, to find how wide the key column must be, and once in `shortcut_sections`,
 * to draw it. `shortcuts_sheet` then puts the two columns in a scroller under a fixed header and
 * hands the sheet to the overlay layer.
 */
#include "ui/overlays/shortcuts_sheet.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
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

using Joint = ShortcutRow::Joint;

// The key map's keystroke of action A, as `core::bound_keystroke` finds it: of its binding written
// `written` ("i") when given, else of its first; none when the key map has no such binding.
template <class A>
std::vector<kit::Keystroke> keys_of(std::string_view written = {}) {
  // An action without such a binding gives an empty list, not an error, so its row still appears
  // with its label but no key text.
  const std::optional<kit::Keystroke> bound = core::bound_keystroke(A{}, written);
  if (!bound) return {};
  return {*bound};
}

// The keys of several bindings, in order.
std::vector<kit::Keystroke> keys_of_all(std::initializer_list<std::vector<kit::Keystroke>> parts) {
  // Parts that came back empty add nothing, so a row made of two bindings shows just the one that
  // exists.
  std::vector<kit::Keystroke> out;
  for (const std::vector<kit::Keystroke>& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The row of action A: its first key and its title, unless the sheet says `label`.
template <class A>
ShortcutRow row(std::string_view label = core::kActionFacts<A>.title) {
  // The label is copied into the row, so a caller's view need not outlive this call.
  return {keys_of<A>(), std::string(label)};
}

// The row of a click with the modifiers held: "Ctrl+Click".
ShortcutRow click_with(kit::Modifiers modifiers, std::string_view label) {
  // The key list stays empty because the text comes from `modifiers`; `shortcut_entry` checks that
  // field before it looks at keys.
  return {{}, std::string(label), Joint::Either, modifiers};
}

Element column(const std::vector<ShortcutSection>& table, float keys_width,
               const theme::Theme& theme) {
  // Both columns share the width equally through `flex_1`, and the zero minimum keeps a long label
  // from pushing its column wider than the other.
  auto out = div().flex_1().min_w(0).flex_col().gap(kSectionGap);
  for (Element& section : shortcut_sections(table, keys_width, theme)) {
    out.child(std::move(section));
  }
  return out;
}

}  // namespace

// The margin comes off the window's height first and the limits apply after it, so in a very low
// window the minimum wins even where the margin no longer fits.
float shortcuts_sheet_height(float window_height) {
  return std::clamp(window_height - kShortcutsMargin, kShortcutsMinHeight, kShortcutsMaxHeight);
}

ShortcutEntry shortcut_entry(const ShortcutRow& row) {
  constexpr std::string_view kEither = " or ";
  constexpr std::string_view kClick = "Click";
  // A click row returns here, so its `keys` and `joint` have no effect on the text.
  if (row.click) return {kit::modifiers_text(*row.click) + std::string(kClick), row.label};
  std::string keys;
  for (const kit::Keystroke& key : row.keys) {
    // The separator goes in only once there is text before it, so one key stands alone and two
    // read "A or B". With `Joint::Together` the keys are written side by side, as for the four
    // arrows of "Move Between Items".
    if (!keys.empty() && row.joint == Joint::Either) keys += kEither;
    keys += key.display();
  }
  return {std::move(keys), row.label};
}

const std::vector<ShortcutSection>& shortcuts_left() {
  // Built once, on the first call, and then shared by measuring and drawing. The keys are those
  // the key map gave at that time; a later change to the bindings would not show here.
  static const std::vector<ShortcutSection> table{
      {"SELECTING",
       {click_with({.control = true}, "Add One to the Selection"),
        click_with({.shift = true}, "Select Everything Between"), row<core::SelectAll>(),
        row<core::DeselectAll>()}},
      {"COLLECTING",
       {row<core::PasteItems>("Paste Files, Pictures, Links or Text"), row<core::ImportFiles>(),
        row<core::CaptureScreenshot>(), row<core::NewNote>()}},
      {"COPY",
       {row<core::CopyItems>("Copy the Pictures"), row<core::CopyColour>(), row<core::CopyPath>(),
        row<core::OpenSource>("Open the Link")}},
      {"GETTING AROUND",
       {row<core::Search>(),
        {keys_of_all({keys_of<core::MoveUp>(), keys_of<core::MoveDown>(), keys_of<core::MoveLeft>(),
                      keys_of<core::MoveRight>()}),
         "Move Between Items", Joint::Together},
        row<core::Open>(),
        {keys_of_all({keys_of<core::Cancel>(), keys_of<core::Back>()}),
         std::string(core::kActionFacts<core::Back>.title)},
        row<core::Forward>(),
        row<core::ToggleSidebar>()}},
      {"GO TO",
       {row<core::GoAll>(), row<core::GoInbox>(), row<core::GoFavourites>(),
        row<core::GoTrash>()}},
  };
  return table;
}

const std::vector<ShortcutSection>& shortcuts_right() {
  // Actions with several bindings name the one they want by its written form, since `row` would
  // take just the first. Delete fills two rows this way: backspace and delete together in one,
  // ctrl-backspace in the other, both under the same title. A written form must match the key
  // map's, or that key drops out of the row.
  static const std::vector<ShortcutSection> table{
      {"ON A SELECTED ITEM",
       {{keys_of_all({keys_of<core::ToggleInfo>("i"), keys_of<core::ToggleInfo>("]")}), "Get Info"},
        row<core::RenameItem>(),
        row<core::EditNote>(),
        row<core::MoveToCollection>(),
        row<core::ToggleFavourite>(),
        row<core::Hide>("Hide from the All View"),
        row<core::TogglePreview>("Preview"),
        {keys_of_all({keys_of<core::Delete>("backspace"), keys_of<core::Delete>("delete")}),
         std::string(core::kActionFacts<core::Delete>.title)},
        {keys_of<core::Delete>("ctrl-backspace"),
         std::string(core::kActionFacts<core::Delete>.title)}}},
      {"YOUR LIBRARY", {row<core::NewCollection>(), row<core::Undo>(), row<core::EmptyTrash>()}},
      {"VIEWS",
       {row<core::ViewCards>(), row<core::ViewList>(), row<core::ViewTimeline>(),
        row<core::ViewCanvas>()}},
      {"ON A BOARD", {row<core::ZoomIn>(), row<core::ZoomOut>(), row<core::ZoomFit>()}},
      {"APP",
       {row<core::NewWindow>(),
        row<core::CloseWindow>("Close the Window"),
        row<core::OpenSettings>(),
        row<core::ToggleAppearance>(),
        {keys_of_all({keys_of<core::ShowShortcuts>("ctrl-/"), keys_of<core::ShowShortcuts>("?")}),
         std::string(core::kActionFacts<core::ShowShortcuts>.title)},
        row<core::Quit>()}},
  };
  return table;
}

float shortcut_keys_width(const std::vector<ShortcutSection>& table, kit::TextSystem& text) {
  // Starting from the minimum makes it a floor: caps of 60 and 70 give 84, caps of 60 and 96 give
  // 96. An empty table gives 84 as well.
  float widest = kShortcutKeysWidth;
  for (const ShortcutSection& section : table) {
    for (const ShortcutRow& row : section.rows) {
      // Measures the very text that `shortcut_sections` draws, so the two must go on using the
      // same `shortcut_entry`.
      widest = std::max(widest, keycap_width(shortcut_entry(row).keys, text));
    }
  }
  return widest;
}

std::vector<Element> shortcut_sections(const std::vector<ShortcutSection>& table, float keys_width,
                                       const theme::Theme& theme) {
  std::vector<Element> out;
  // One element for each section, in table order; a section without rows would still show its
  // heading.
  out.reserve(table.size());
  for (const ShortcutSection& section : table) {
    auto element = div().flex_col().gap(kRowGap).child(
        widgets::section_label(std::string(section.heading), theme.color(palette::kDimText)));
    for (const ShortcutRow& row : section.rows) {
      element.child(shortcut_sheet_row(shortcut_entry(row), keys_width, theme));
    }
    out.push_back(std::move(element));
  }
  return out;
}

Element shortcuts_sheet(const SlotFrame& slot, kit::Size window, kit::TextSystem& text) {
  // One theme reference serves the header, both columns and the chrome, so the whole sheet is
  // drawn in the same colours.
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

  // There is no top padding, as the header above already gives the space. Each column measures its
  // own table, so a wide cap on the left does not move the labels on the right.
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
  // The zero minimum height lets the body shrink to what the header leaves of the sheet. Without
  // it the full list could stretch the body, and there would be nothing to scroll. The scroll
  // frame gets the same handle that the scroller tracks, which ties the two together.
  auto body = div()
                  .id("shortcuts-body")
                  .flex_1()
                  .min_h(0)
                  .w_full()
                  .child(scroll::scroll_frame("shortcuts", slot.shortcuts_scroll, false, t,
                                              std::move(scroller)));

  // Width and height both come from the window's size at this render, so resizing the window
  // changes the sheet on the next one. The header comes first in the column and does not shrink,
  // which keeps it in place while the body scrolls.
  auto sheet = sheet_chrome(div()
                                .id("shortcuts-sheet")
                                .flex_col()
                                .w(sheet_width(kShortcutsWidth, window.width))
                                .h(shortcuts_sheet_height(window.height))
                                .child(std::move(header))
                                .child(std::move(body)),
                            t);
  // The layer gets the same `send` as the close button's `dismiss_on_click`, so what the layer
  // sends goes to the same receiver.
  return sheet_layer("shortcuts-overlay", slot.frame, "shortcuts-scrim", std::move(sheet),
                     kShortcutsIn, slot.send);
}

}  // namespace overlays
