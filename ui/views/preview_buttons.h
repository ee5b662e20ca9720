// The preview's two corner buttons over the previewed item.
#pragma once

#include "kit/element.h"
#include "ui/shell/shell.h"

namespace views {

using Cx = shell::Shell::Cx;

// The preview's corner buttons: info and close.
kit::Element preview_buttons(Cx& cx);

}  // namespace views
