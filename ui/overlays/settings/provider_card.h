// One AI provider's card on the Intelligence page: its title, what its sign-in state says, the
// command that fits ("Use", "Sign In…", a download button, or the in-use badge), and for the API
// key its masked key field (the window's key input, from the sheet's frame record) with "Save",
// which sends `SaveApiKey`, or its "Remove" button. Main thread, during a render of the window's
// Shell; sizes in logical pixels.
#pragma once

#include "kit/element.h"
#include "ui/core/theme.h"
#include "ui/overlays/settings/intelligence_text.h"
#include "ui/overlays/settings/settings_frame.h"

namespace overlays {

kit::Element provider_card(const ProviderCard& card, const SettingsFrame& frame,
                           const theme::Theme& theme);

}  // namespace overlays
