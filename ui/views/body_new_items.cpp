// The marker over the top of the cards or the timeline while items that came in wait
// (new_items.h): "1,657 new items", a click on which goes to the top, where they show.
#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/core/count_text.h"
#include "ui/views/body.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace views {

namespace {

constexpr float kMarkerTop = 12;
constexpr float kMarkerHeight = 30;
constexpr float kMarkerPadX = 13;
constexpr float kMarkerGap = 6;
constexpr float kMarkerIcon = 12;
constexpr float kMarkerText = 13;
constexpr int kMarkerWeight = 600;

}  // namespace

kit::Element render_new_items(size_t count, const ViewFrame& view) {
  const theme::Theme& t = view.frame.theme;
  auto marker =
      widgets::floating_surface(kit::div(), t)
          .id("body-new-items")
          .h(kMarkerHeight)
          .p_x(kMarkerPadX)
          .rounded_full()
          .flex_row()
          .items_center()
          .gap(kMarkerGap)
          .cursor_pointer()
          .text_size(kMarkerText)
          .font_weight(kMarkerWeight)
          .text_color(t.color(palette::kStrongText))
          .child(icons::icon("alt-arrow-up", kMarkerIcon).text_color(t.color(palette::kAccent)))
          .child(core::count_of(count, "new item", "new items"))
          .on_click([send = view.send](const kit::ClickEvent&, kit::Window& window, kit::App& app) {
            send(ShowNewItems{}, window, app);
          });
  return kit::div()
      .absolute()
      .top(kMarkerTop)
      .left(0)
      .right(0)
      .flex_row()
      .justify_center()
      .child(widgets::hover_fill(std::move(marker), t, palette::kMenuSurface));
}

}  // namespace views
