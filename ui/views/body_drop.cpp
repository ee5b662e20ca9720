// The drop overlay over the workspace: always built, shown while something is dragged over the
// window, naming the collection things will go into.
#include <string>

#include "kit/app.h"
#include "ui/core/palette.h"
#include "ui/views/body.h"
#include "ui/views/body_texts.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace views {

namespace {

// Logical pixels, except kPillWeight, which is a font weight.
constexpr float kRadius = 11;
constexpr float kBorder = 2;
constexpr float kPillPadX = 16;
constexpr float kPillPadY = 10;
constexpr float kPillGap = 8;
constexpr float kPillText = 14;
constexpr int kPillWeight = 600;
constexpr float kIconSize = 15;

}  // namespace

// `route` only picks the wording here: the result is the same full-size overlay for any route,
// with a label from drop_label. It takes no drop itself and registers no drop handler.
kit::Element render_drop_target(const Route& route, const records::Library& library,
                                bool dragging, const theme::Theme& t) {
  const std::string label = views::drop_label(route, library);
  const kit::Hsla wash = t.color(palette::kAccentWash);
  auto pill = widgets::floating_surface(kit::div(), t)
                  .id("drop-pill")
                  .p_x(kPillPadX)
                  .p_y(kPillPadY)
                  .rounded_full()
                  .flex_row()
                  .items_center()
                  .gap(kPillGap)
                  .text_size(kPillText)
                  .font_weight(kPillWeight)
                  .text_color(t.color(palette::kStrongText))
                  .child(icons::icon("download", kIconSize).text_color(t.color(palette::kAccent)))
                  .child(label);
  // Two things make the overlay visible: `dragging`, and the drag_over_paths style, which raises
  // the opacity to 1 for paths dragged over it even when `dragging` is false. That style needs an
  // element to act on, so the overlay is hidden by opacity and not left out of the tree.
  return kit::div()
      .id("drop-target")
      .absolute()
      .inset(0)
      .rounded(kRadius)
      .border(kBorder)
      .border_color(t.color(palette::kAccent))
      .bg(wash.opacity(0.5f))
      .flex_row()
      .items_center()
      .justify_center()
      .opacity(dragging ? 1.f : 0.f)
      .drag_over_paths([](kit::StyleRefinement& s) { s.opacity(1.f); })
      .child(std::move(pill));
}

}  // namespace views
