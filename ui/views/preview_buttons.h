// The preview's two corner buttons over the previewed item.
#pragma once

#include "kit/element.h"
#include "kit/input.h"
#include "ui/core/theme.h"

namespace views {

// The preview's corner buttons: info (`on_info`) and close (`on_close`).
kit::Element preview_buttons(const theme::Theme& theme, kit::Handler<kit::ClickEvent> on_info,
                             kit::Handler<kit::ClickEvent> on_close);

}  // namespace views
