// A scrolling body with its scrollbar: a relatively positioned box filling its parent, the
// content, and a bar over the same handle. Stand-in until the frame with its fades lands.
#pragma once

#include <string>

#include "kit/element.h"
#include "kit/scroll.h"
#include "ui/core/theme.h"

namespace scroll {

kit::Element scroll_frame(const std::string& id, const kit::ScrollHandle& handle, bool both_axes,
                          const theme::Theme& theme, kit::Element content);

}  // namespace scroll
