// The canvas board's floating tool bar (select and hand tools, zoom out, fit, zoom in and the
// zoom label) and the commands behind it: choosing a tool and fitting the board into the view.
#include <string>
#include <string_view>
#include <utility>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/views/canvas_board.h"
#include "ui/views/canvas_layout.h"
#include "ui/views/route_items.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace views {

namespace {

using kit::div;
using kit::Element;

// Draws the tool bar from the canvas state and changes that state when a tool is chosen or the
// board is fitted. Rendering only reads the state: each button holds a command and passes it to
// send when clicked. The lit tool and the zoom label come from body.canvas, the same fields that
// set_canvas_tool and fit_canvas write, so a change shows at the next render.
constexpr float kBarBottom = 70;
// The 36 pixel buttons are centred in this height, which leaves 6 above and below them, the same
// as kBarPadX at the ends. The bar's top edge sits 70 + 48 = 118 above the bottom, less than the
// 140 of kExtraBelow in canvas_layout.h; keep it so when changing either.
constexpr float kBarHeight = 48;
constexpr float kBarPadX = 6;
constexpr float kBarGap = 2;
constexpr float kBarRadius = 14;
constexpr float kButtonSize = 36;
constexpr float kButtonRadius = 7;
constexpr float kIconSize = 16;
constexpr float kActiveInkAlpha = 0.16f;
constexpr float kHoverInkAlpha = 0.08f;
constexpr float kSeparatorWidth = 1;
constexpr float kSeparatorHeight = 22;
constexpr float kSeparatorMarginX = 4;
constexpr float kSeparatorInkAlpha = 0.14f;
// A fixed width keeps the centred bar from shifting as the label changes between, say, 83% and
// 100%.
constexpr float kLabelWidth = 48;
constexpr float kLabelText = 12;

// One button of the tool bar: lit while `active`, else washed under the pointer.
Element canvas_tool_button(std::string id, std::string_view icon, bool active,
                           const theme::Theme& t) {
  Element button = div();
  button.id(std::move(id))
      .w(kButtonSize)
      .h(kButtonSize)
      .flex_none()
      .rounded(kButtonRadius)
      .flex_row()
      .items_center()
      .justify_center()
      .cursor_pointer()
      .text_color(t.color(active ? palette::kStrongText : palette::kGreyText))
      .child(icons::icon(icon, kIconSize));
  // The lit button gets a fixed background and skips the hover wash, so it looks the same under
  // the pointer.
  if (active) return std::move(button.bg(t.color(palette::kInk).with_alpha(kActiveInkAlpha)));
  return widgets::hover_wash(std::move(button), t, kHoverInkAlpha);
}

}  // namespace

Element render_canvas_toolbar(const BodyState& body, const theme::Theme& t, const Send& send) {
  using ::canvas::Tool;
  auto on_click = [&](Element button, Command command) {
    // The handler runs after this function has returned, so it holds its own copies of send and
    // the command and must not capture by reference.
    button.on_click([send, command = std::move(command)](const kit::ClickEvent&,
                                                         kit::Window& window, kit::App& app) {
      send(command, window, app);
    });
    return button;
  };
  // Only the two tool buttons can be lit; the zoom and fit buttons pass false because they act
  // once and leave no mode behind.
  Element bar = widgets::floating_surface(div(), t);
  bar.id("canvas-tools")
      .h(kBarHeight)
      .p_x(kBarPadX)
      .gap(kBarGap)
      .flex_row()
      .items_center()
      .rounded(kBarRadius)
      .child(
          on_click(canvas_tool_button("tool-select", "cursor", body.canvas.tool == Tool::Select, t),
                   ChooseCanvasTool{Tool::Select}))
      .child(on_click(canvas_tool_button("tool-hand", "hand", body.canvas.tool == Tool::Hand, t),
                      ChooseCanvasTool{Tool::Hand}))
      .child(div()
                 .w(kSeparatorWidth)
                 .h(kSeparatorHeight)
                 .m_x(kSeparatorMarginX)
                 .flex_none()
                 .bg(t.color(palette::kInk).with_alpha(kSeparatorInkAlpha)))
      .child(on_click(canvas_tool_button("tool-zoom-out", "minus", false, t),
                      ZoomCanvas{::canvas::kZoomOutStep}))
      .child(on_click(canvas_tool_button("tool-fit", "fit", false, t),
                      FitCanvas{}))
      .child(on_click(canvas_tool_button("tool-zoom-in", "plus", false, t),
                      ZoomCanvas{::canvas::kZoomStep}))
      .child(div()
                 .id("tool-zoom-label")
                 .w(kLabelWidth)
                 .flex_none()
                 .flex_row()
                 .justify_center()
                 .text_size(kLabelText)
                 .text_color(t.color(palette::kGreyText))
                 .child(::canvas::zoom_label(body.canvas.zoom)));
  // The outer box spans the full width only to centre the bar in it.
  return div()
      .absolute()
      .left(0)
      .right(0)
      .bottom(kBarBottom)
      .flex_row()
      .justify_center()
      .child(std::move(bar));
}

// A drag or pan already under way is left alone. begin_canvas_drag checks the tool at the press,
// so a new tool counts from the next press.
void set_canvas_tool(BodyState& body, ::canvas::Tool tool) { body.canvas.tool = tool; }

bool fit_canvas(BodyState& body, const Route& route, const records::Library& library,
                const model::ThumbMemo& thumbnails) {
  const std::vector<::canvas::Placed> placed =
      board(body, route, items_for(route, library), library, thumbnails);
  // An empty board leaves the zoom and scroll as they were, and false says that nothing changed.
  if (placed.empty()) return false;
  // The viewport is the one recorded at the last draw. A 1000 × 400 board in 800 × 600 gives the
  // smaller of 0.688 and 0.92, which the label shows as 69%.
  body.canvas.zoom = ::canvas::fit_zoom(::canvas::extent_of(placed), body.canvas.viewport);
  // The old offset belonged to the old zoom, so the view returns to the content's origin.
  body.canvas.scroll.set_offset({0, 0});
  return true;
}

}  // namespace views
