// A message box of its own, shown when the program cannot go on (a library that cannot be
// opened): Qt's box, in the colours of the theme, before or without any window of ours.
#pragma once

#include <memory>
#include <string>

#include "ui/core/app_name.h"
#include "ui/core/theme.h"

class QMessageBox;

namespace desktop {

// The window title of such a box.
inline constexpr const char* kAlertTitle = core::kDisplayName;

// Whether a box can be seen: not on Qt's offscreen or minimal platforms (tests, scripts), nor
// with neither an X nor a Wayland display.
bool can_show_alert();

// The box: a critical icon, `text`, `detail` as its secondary (informative) text and one OK
// button, in the theme's palette.
std::unique_ptr<QMessageBox> make_alert(const theme::Theme& theme, const std::string& text,
                                        const std::string& detail);

// Shows the box and waits until it is closed; does nothing when no box can be seen. Whether
// it was shown.
bool show_alert(const theme::Theme& theme, const std::string& text, const std::string& detail);

}  // namespace desktop
