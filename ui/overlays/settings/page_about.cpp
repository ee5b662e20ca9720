// The About page: the application's name and version, and what the library is.
#include "ui/overlays/settings/settings_pages.h"

#include <string>

#include "ui/core/app_name.h"
#include "ui/core/palette.h"
#include "ui/version.h"

namespace overlays {

namespace {

constexpr float kAboutGap = 8;
constexpr float kNameSize = 15;
constexpr float kLineSize = 13;

}  // namespace

// Builds its own spaced column of two lines instead of the shared `page_column` and settings rows.
// Only the theme is read from `in`, so neither the library nor the preferences change what shows.
// Name and version are made strings first, so that + joins them into one line of text.
kit::Element about_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  return kit::div()
      .flex_col()
      .gap(kAboutGap)
      .child(kit::div()
                 .id("about-version")
                 .text_size(kNameSize)
                 .text_color(t.color(palette::kStrongText))
                 .child(std::string(core::kDisplayName) + " " + std::string(core::kVersion)))
      .child(kit::div()
                 .text_size(kLineSize)
                 .text_color(t.color(palette::kGreyText))
                 .child("Your library is real files in a visible folder, in the Orlith format."));
}

}  // namespace overlays
