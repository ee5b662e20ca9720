// A stand-in for the Intelligence page until its own body arrives: a single row that says so.
// It reads nothing and changes nothing.
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"

namespace overlays {

kit::Element intelligence_page(const PageInput& in) {
  std::vector<kit::Element> rows;
  rows.push_back(settings_row("Not Here Yet",
                              "The switches and AI providers of this page are still to come.",
                              no_control(), in.theme));
  return page_column().id("intelligence-standin").child(
      settings_section("sparkles", "Intelligence", std::move(rows), in.theme));
}

}  // namespace overlays
