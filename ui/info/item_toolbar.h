// The item toolbar: six square buttons acting on one item (open, copy, show in folder, move to a
// collection, favourite, and delete or restore), in the info panel's footer and the preview's
// dock. Sizes are logical pixels.
#pragma once

#include <string_view>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"

namespace info {

using Cx = shell::Shell::Cx;

// The buttons acting on `item` alone, ids "{prefix}-open" … "{prefix}-trash": spread over
// the full width when `wide`, else 4 px apart.
kit::Element item_toolbar(shell::Shell& shell, std::string_view prefix, const records::Item& item,
                          bool wide, const theme::Theme& theme, Cx& cx);

}  // namespace info
