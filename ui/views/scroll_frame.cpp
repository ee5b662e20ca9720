#include "ui/views/scroll_frame.h"

#include "kit/scrollbar.h"
#include "ui/shell/palette.h"

namespace scroll {

kit::Element scroll_frame(const std::string& id, const kit::ScrollHandle& handle, bool both_axes,
                          const theme::Theme& theme, kit::Element content) {
  return kit::div()
      .id(id)
      .relative()
      .size_full()
      .child(std::move(content))
      .child(kit::scrollbar(id + "-bar", handle,
                            {both_axes ? kit::ScrollbarAxes::Both : kit::ScrollbarAxes::Vertical,
                             kit::ScrollbarVisibility::Always,
                             kit::ScrollbarStyle::inked(theme.color(palette::kInk))}));
}

}  // namespace scroll
