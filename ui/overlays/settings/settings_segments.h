// The General page's appearance control: the segments "Dark" and "Light" in a rounded box, the
// one matching the current theme marked. Main thread, during a render of the window's Shell.
#pragma once

#include "kit/element.h"
#include "ui/core/theme.h"
#include "ui/overlays/settings/settings_commands.h"

namespace overlays {

// The segments "appearance-Dark" and "appearance-Light" inside their box; a click on the one
// that is not current sends `PickAppearance`.
kit::Element settings_children(const theme::Theme& theme, const SettingsSend& send);

}  // namespace overlays
