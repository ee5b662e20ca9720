/*
 * Answers capability questions from a test's override when one is set, and from the desktop
 * otherwise.
 */
#include "ui/overlays/settings/settings_capabilities.h"

#include "ui/widgets/keycap.h"

namespace overlays {

namespace {

std::optional<desktop::Capabilities>& test_capabilities() {
  // Lives until the program ends, so a test that sets it must pass nullopt afterwards to let the
  // desktop answer again.
  static std::optional<desktop::Capabilities> value;
  return value;
}

}  // namespace

desktop::Capabilities settings_capabilities() {
  if (test_capabilities()) return *test_capabilities();
  return desktop::capabilities();
}

void set_capabilities_for_testing(std::optional<desktop::Capabilities> capabilities) {
  test_capabilities() = capabilities;
}

kit::Element unavailable_control(const theme::Theme& theme) {
  return widgets::keycap("Unavailable", theme);
}

}  // namespace overlays
