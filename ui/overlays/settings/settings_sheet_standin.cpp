// The settings sheet until its pages arrive: the sheet box, centred over the dimming scrim, with
// the page's name as its title.
#include <algorithm>
#include <string>

#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/settings/settings_sheet.h"
#include "ui/shell/palette.h"

namespace overlays {

namespace {

constexpr float kWidth = 780;
constexpr float kMargin = 90;
constexpr float kMinHeight = 420;
constexpr float kMaxHeight = 620;
constexpr float kPad = 24;
constexpr float kTitle = 17;
constexpr int kTitleWeight = 600;

}  // namespace

// The numeric `page` becomes the title through `settings_page_name`, and the colours come from the
// theme current in the app at this render, so neither is passed in ready made.
kit::Element settings_sheet(shell::Shell& shell, uint8_t page, kit::Window&, float,
                            float window_height, shell::Shell::Cx& cx) {
  const theme::Theme& t = shell::current_theme(cx.app());
  // The margin comes off the whole height once: a window 600 high gives 510. Below 510 the floor
  // of 420 holds, and above 710 the ceiling of 620.
  const float height = std::clamp(window_height - kMargin, kMinHeight, kMaxHeight);
  auto sheet = sheet_chrome(kit::div()
                                .id("settings-sheet")
                                .w(kWidth)
                                .h(height)
                                .p(kPad)
                                .text_size(kTitle)
                                .font_weight(kTitleWeight)
                                .text_color(t.color(palette::kStrongText))
                                .child("Settings · " +
                                       std::string(shell::settings_page_name(page))),
                            t);
  // The scrim is added before the centring layer, so the sheet comes after it in the stack. Only
  // the sheet goes through `appear`.
  return kit::div()
      .absolute()
      .inset(0)
      .child(scrim(shell, "settings-scrim", cx))
      .child(centring_layer().child(appear(std::move(sheet), shell, kSettingsIn)));
}

}  // namespace overlays
