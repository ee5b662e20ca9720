// The preview's side of the window: what the preview's handlers read of the window (the wheel's
// frame record), and the paging they ask for, carried out with the window's state.
#include <type_traits>
#include <variant>

#include "kit/app.h"
#include "ui/media/preview_wheel.h"
#include "ui/shell/shell.h"
#include "ui/views/body.h"

namespace shell {

void Shell::preview_scroll_wheel(const kit::ScrollWheelEvent& event, Cx& cx) {
  const media::WheelOutcome outcome = media::on_preview_scroll_wheel(
      media,
      media::WheelFrame{
          .animations_on = animations_on(),
          .workspace_width = workspace_size.width,
          .items = views::body_items(body, route, library(cx.app())),
      },
      event, cx.app().now());
  std::visit(
      [&](const auto& paging) {
        using P = std::decay_t<decltype(paging)>;
        if constexpr (std::is_same_v<P, media::SwipedTo>) {
          retarget_preview(paging.id, cx);
          for (const auto& [id, spot] : body.spots) {
            if (id == paging.id) {
              scroll_into_view(spot, cx);
              break;
            }
          }
        } else if constexpr (std::is_same_v<P, media::WheelStep>) {
          step_preview(paging.step, cx);
        }
      },
      outcome.paging);
  if (outcome.redraw) cx.notify();
}

}  // namespace shell
