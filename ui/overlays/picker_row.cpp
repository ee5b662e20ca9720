// One row of the collection picker's list: the Inbox, a collection indented by its depth, or the
// row that creates the typed collection.
#include <string>

#include "ui/core/keymap.h"
#include "ui/core/palette.h"
#include "ui/overlays/picker.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keycap.h"

namespace overlays {

namespace {

constexpr float kRowRadius = 8;
constexpr float kRowPad = 10;
// Each depth level shifts the icon and label right by this much on top of the row's padding: a
// collection at depth 2 starts at 10 + 2 × 16 = 42.
constexpr float kIndent = 16;
constexpr float kRowGap = 10;
constexpr float kIcon = 15;
constexpr float kLabelSize = 14;
constexpr float kHoverAlpha = 0.06f;
constexpr const char* kReturnKey = "enter";

}  // namespace

kit::Element picker_row(const SlotFrame& slot, const overlays::PickerRow& row, size_t index) {
  const theme::Theme& theme = slot.frame.theme;
  // An empty id marks the row that creates a collection, as there is no record yet to point at;
  // its `name` is then the new name to quote.
  const bool create = row.id.empty();
  const records::Collection* inbox_collection = slot.frame.library->inbox();
  const bool inbox = !create && inbox_collection && row.id == inbox_collection->id;
  // The highlight is found by position, so `index` must be the row's place in the same list that
  // the cursor counts through.
  const bool lit = slot.overlay.picker && slot.overlay.picker->cursor == index;
  const std::string_view icon = create ? "plus" : inbox ? "inbox" : "folder";
  std::string label = create ? "New Collection \u201c" + row.name + "\u201d" : row.name;

  auto element =
      kit::div()
          .id("pick-" + std::to_string(index))
          .flex_row()
          .flex_none()
          .items_center()
          .gap(kRowGap)
          .h(overlays::kPickerRowHeight)
          .pl(kRowPad + kIndent * static_cast<float>(row.depth))
          .pr(kRowPad)
          .rounded(kRowRadius)
          .cursor_pointer()
          .child(icons::icon(icon, kIcon)
                     .text_color(theme.color(lit ? palette::kAccent : palette::kGreyText)))
          .child(kit::div()
                     .flex_1()
                     .min_w(0)
                     .truncate()
                     .text_size(kLabelSize)
                     .text_color(theme.color(palette::kStrongText))
                     .child(std::move(label)))
          .on_click(click_sends(slot.send, PickRow{index}));
  // A highlighted row returns before the hover wash is added, so it keeps its accent background
  // under the pointer; the key cap shows on this row alone.
  if (lit) {
    element.bg(theme.color(palette::kAccentWash))
        .child(widgets::keycap(core::cap_text(kReturnKey), theme));
    return element;
  }
  return widgets::hover_wash(std::move(element), theme, kHoverAlpha);
}

}  // namespace overlays
