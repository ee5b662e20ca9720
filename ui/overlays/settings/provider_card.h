// One AI provider's card on the Intelligence page: its title, what its sign-in state says, the
// command that fits ("Use", "Sign In…", a download button, or the in-use badge), and for the API
// key its masked key field with "Save" or its "Remove" button. Main thread, during a render of
// the window's Shell; sizes in logical pixels.
#pragma once

#include "kit/element.h"
#include "ui/core/theme.h"
#include "ui/overlays/settings/intelligence_text.h"
#include "ui/shell/shell.h"

namespace overlays {

kit::Element provider_card(const ProviderCard& card, shell::Shell& shell,
                           const theme::Theme& theme, shell::Shell::Cx& cx);

}  // namespace overlays
