// The bodies of the settings sheet's pages, below the page title: each a column of
// sections (a heading and its group of rows) with the spacer between two of them. They read
// the preferences (`current`, read once per render), the theme and the library afresh on every
// render and keep nothing; what they ask of the window they send through the sheet's frame
// record. Main thread, during a render of the window's Shell.
#pragma once

#include "kit/app.h"
#include "kit/element.h"
#include "ui/core/prefs.h"
#include "ui/core/theme.h"
#include "ui/overlays/settings/settings_frame.h"
#include "ui/overlays/settings/settings_page.h"

namespace overlays {

// The arguments every page body takes.
struct PageInput {
  const SettingsFrame& frame;
  const prefs::Prefs& current;
  const theme::Theme& theme;
  kit::App& app;
  SettingsPage page;  // the page being drawn
};

kit::Element general_page(const PageInput& in);
kit::Element browser_page(const PageInput& in);
kit::Element collect_find_page(const PageInput& in);
kit::Element shortcuts_page(const PageInput& in);
kit::Element intelligence_page(const PageInput& in);
kit::Element library_page(const PageInput& in);
kit::Element support_page(const PageInput& in);
kit::Element about_page(const PageInput& in);

// A column of blocks with nothing between them.
kit::Element page_column();

}  // namespace overlays
