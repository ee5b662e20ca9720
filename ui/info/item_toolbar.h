// The item toolbar: six square buttons acting on one item (open, copy, show in folder, move to a
// collection, favourite, and delete or restore), in the info panel's footer and the preview's
// dock. Drawn from what it reads of the window (`ToolbarFrame`); its buttons send
// `info::Command`s. Sizes are logical pixels.
#pragma once

#include <string_view>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/info/info_frame.h"

namespace info {

// The buttons acting on `item` alone, ids "{prefix}-open" … "{prefix}-trash": spread over
// the full width when `wide`, else 4 px apart.
kit::Element item_toolbar(const ToolbarFrame& view, std::string_view prefix,
                          const records::Item& item, bool wide, const theme::Theme& theme);

}  // namespace info
