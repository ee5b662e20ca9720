// The drag pill.
#include "ui/views/drag_preview.h"

#include <string>

#include "kit/app.h"
#include "ui/core/count_text.h"
#include "ui/core/palette.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/themed_inputs.h"
#include "ui/widgets/widgets.h"

namespace views {

namespace {

using kit::div;
using kit::Element;

// Builds the pill shown during a drag from a snapshot of the drag payload. new_drag_preview
// creates the entity through DragPreview::from, and render then draws from the entity's own
// fields, without going back to the TileDrag. The picture and label are there for any drag, while
// the number badge depends on the count.
constexpr float kGap = 9;
constexpr float kPadY = 5;
constexpr float kPadRight = 12;
// Equal to kPadY, so the picture has the same 5 pixel inset at the left, top and bottom; with its
// 34 pixels that makes 44 in height.
constexpr float kPadLeft = 5;
constexpr float kRadius = 11;
constexpr float kTextSize = 13;
constexpr float kPicture = 34;
constexpr float kPictureRadius = 7;
constexpr float kDocumentIcon = 15;
constexpr float kBadgePadX = 7;
constexpr float kBadgePadY = 1;
constexpr float kBadgeTextSize = 11.5f;
constexpr int kBadgeWeight = 700;

}  // namespace

DragPreview DragPreview::from(const TileDrag& drag) {
  return DragPreview{drag.thumbnail, drag.label, drag.item_ids().size()};
}

Element DragPreview::render(kit::Window&, kit::Context<DragPreview>& cx) {
  const theme::Theme& t = widgets::current_theme(cx.app());
  Element picture;
  // This tests only that a path is present, not that the file can be loaded; the icon stands in
  // when there is no path.
  if (thumbnail) {
    picture = kit::img(*thumbnail).size(kPicture).flex_none().rounded(kPictureRadius);
  } else {
    picture =
        div()
            .id("drag-preview-document")
            .flex()
            .items_center()
            .justify_center()
            .size(kPicture)
            .flex_none()
            .rounded(kPictureRadius)
            .bg(t.color(palette::kRaisedSurface))
            .child(icons::icon("document", kDocumentIcon).text_color(t.color(palette::kGreyText)));
  }
  // The picture keeps its size, and the label is the part that gives way: a zero minimum width
  // lets it shrink, and past kDragLabelMaxWidth it is cut.
  Element pill = widgets::floating_surface(div(), t)
                     .id("drag-preview")
                     .flex_row()
                     .items_center()
                     .gap(kGap)
                     .pt(kPadY)
                     .pb(kPadY)
                     .pr(kPadRight)
                     .pl(kPadLeft)
                     .rounded(kRadius)
                     .text_size(kTextSize)
                     .text_color(t.color(palette::kStrongText))
                     .child(std::move(picture))
                     .child(div()
                                .id("drag-preview-label")
                                .min_w(0)
                                .max_w(kDragLabelMaxWidth)
                                .truncate()
                                .child(label));
  // A single item gets no badge, since a 1 would tell nothing new; two items are the first to show
  // one, added last so that it follows the label.
  if (count >= 2) {
    pill.child(div()
                   .id("drag-preview-count")
                   .flex_none()
                   .p_x(kBadgePadX)
                   .p_y(kBadgePadY)
                   .rounded_full()
                   .bg(t.color(palette::kAccent))
                   .text_size(kBadgeTextSize)
                   .font_weight(kBadgeWeight)
                   .text_color(kit::white())
                   .child(core::count_text(count)));
  }
  return pill;
}

kit::Entity<DragPreview> new_drag_preview(const TileDrag& drag, kit::Window&, kit::App& app) {
  return app.new_entity<DragPreview>(
      [&](kit::Context<DragPreview>&) { return DragPreview::from(drag); });
}

}  // namespace views
