// The Support page: one row leading to the keyboard-shortcuts sheet.
#include "ui/overlays/settings/settings_commands.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/keycap.h"

namespace overlays {

namespace {

// Faint, as the wash covers the whole row and its text.
constexpr float kRowHoverAlpha = 0.03f;

}  // namespace

// The whole row is the click target, and the "?" cap only names the key. A click sends
// `ShowShortcuts` through the frame instead of opening the sheet here.
kit::Element support_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  kit::Element row =
      kit::div()
          .id("support-shortcuts")
          .cursor_pointer()
          .child(settings_row("Keyboard Shortcuts", "Everything you can do without stopping.",
                              widgets::keycap("?", t), t))
          .on_click(settings_click(in.frame.send, ShowShortcuts{}));
  std::vector<kit::Element> rows;
  // The hover wash goes on first and the focus wrapper around it, under the same id as the row.
  rows.push_back(widgets::focusable(widgets::hover_wash(std::move(row), t, kRowHoverAlpha),
                                    "support-shortcuts", t));
  return page_column().child(settings_section("lifebuoy", "Support", std::move(rows), t));
}

}  // namespace overlays
