/*
 * Draws the navigation column and works out which page a key press leads to. settings_nav_column
 * turns each index into a page and has settings_nav build the entry, whose icon, name and id all
 * follow from the page value. Clicks leave through the given SettingsSend; for keys,
 * settings_page_step gives a direction and settings_page_after turns it into a page. The loop, the
 * icon table and the clamp all need page values that run from 0 without holes.
 */
#include "ui/overlays/settings/settings_nav.h"

#include <algorithm>
#include <array>
#include <string>

#include "ui/core/palette.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

// Indexed by the page's value, so the order must match SettingsPage: Intelligence is 4 and gets
// "sparkles". The size follows kSettingsPageCount, so a page added without an icon here would get
// an empty name and no compile error.
constexpr std::array<std::string_view, kSettingsPageCount> kPageIcons{
    "settings", "globe", "layers", "keyboard", "sparkles", "book", "lifebuoy", "info-circle"};

constexpr float kEntryHeight = 34;
constexpr float kEntryRadius = 8;
constexpr float kEntryPadX = 10;
constexpr float kEntryGap = 10;
constexpr float kEntryText = 14;
constexpr float kEntryIcon = 15;
constexpr float kCurrentAlpha = 0.1f;
constexpr float kHoverAlpha = 0.05f;
constexpr float kTitleSize = 15;
constexpr int kTitleWeight = 600;
constexpr float kTitlePad = 10;
constexpr float kTitlePadBottom = 14;

}  // namespace

std::string_view settings_page_icon(SettingsPage page) {
  const auto index = static_cast<size_t>(page);
  return index < kPageIcons.size() ? kPageIcons[index] : kPageIcons[0];
}

Element settings_nav(SettingsPage page, SettingsPage current, const theme::Theme& theme,
                     const SettingsSend& send) {
  const bool selected = page == current;
  const kit::Hsla ink = theme.color(selected ? palette::kStrongText : palette::kGreyText);
  const std::string id = settings_nav_id(page);
  Element entry = div()
                      .id(id)
                      .flex_row()
                      .items_center()
                      .flex_none()
                      .gap(kEntryGap)
                      .h(kEntryHeight)
                      .p_x(kEntryPadX)
                      .rounded(kEntryRadius)
                      .cursor_pointer()
                      .text_size(kEntryText)
                      .text_color(ink)
                      .child(icons::icon(settings_page_icon(page), kEntryIcon))
                      .child(div().truncate().child(std::string(settings_page_name(page))))
                      .on_click(settings_click(send, ShowSettingsPage{page}));
  // The tab stop uses the same id as the element, so both change together.
  entry = widgets::focusable(std::move(entry), id, theme);
  // The current entry returns before hover_wash is applied, so it keeps its steady fill under the
  // pointer.
  if (selected) return entry.bg(theme.color(palette::kInk).with_alpha(kCurrentAlpha));
  return widgets::hover_wash(std::move(entry), theme, kHoverAlpha);
}

Element settings_nav_column(SettingsPage current, const theme::Theme& theme,
                            const SettingsSend& send) {
  Element column = div()
                       .id("settings-nav")
                       .flex_col()
                       .flex_none()
                       .w(kNavWidth)
                       .h_full()
                       .p(kNavPad)
                       .gap(kNavEntryGap)
                       .child(div()
                                  .pt(kTitlePad)
                                  .pl(kTitlePad)
                                  .pr(kTitlePad)
                                  .pb(kTitlePadBottom)
                                  .text_size(kTitleSize)
                                  .font_weight(kTitleWeight)
                                  .text_color(theme.color(palette::kGreyText))
                                  .child("Settings"));
  for (size_t index = 0; index < kSettingsPageCount; ++index) {
    column.child(settings_nav(static_cast<SettingsPage>(index), current, theme, send));
  }
  return column;
}

std::string settings_nav_id(SettingsPage page) {
  // The name goes in unchanged, spaces included, as in "settings-nav-Collect + Find"; renaming a
  // page therefore changes its id.
  return "settings-nav-" + std::string(settings_page_name(page));
}

int settings_page_step(const kit::Keystroke& keystroke, bool on_column) {
  const kit::Modifiers& mods = keystroke.modifiers;
  // Checked before Control, so Ctrl+Shift+Page Down moves nothing.
  if (mods.alt || mods.shift || mods.meta) return 0;
  if (mods.control) {
    if (keystroke.key == "pagedown") return 1;
    if (keystroke.key == "pageup") return -1;
    // Ends the Control case here, so Ctrl+Down does not count as a plain Down on the column.
    return 0;
  }
  if (!on_column) return 0;
  if (keystroke.key == "down") return 1;
  if (keystroke.key == "up") return -1;
  return 0;
}

SettingsPage settings_page_after(SettingsPage page, int step) {
  const auto last = static_cast<int>(kSettingsPageCount) - 1;
  // The sum is made in signed int, so one step back from the first page is -1 and is held at 0
  // instead of wrapping around. One step on from About gives 8, held at 7.
  return static_cast<SettingsPage>(std::clamp(static_cast<int>(page) + step, 0, last));
}

}  // namespace overlays
