// The workspace body's side of the window: the frame records the body is drawn from (the
// window's `core::Frame`, the body's `views::ViewFrame` with the `Send` its listeners use), the
// commands the body, its tiles and the board send, carried out with the window's state, and the
// body's questions the rest of the window asks (a tile's rectangle, scrolling one into view,
// fitting the board); and the tiles the body built, handed to the model for their thumbnails.
#include <type_traits>
#include <variant>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/desktop/copy.h"
#include "ui/shell/shell.h"
#include "ui/views/body.h"
#include "ui/views/canvas_board.h"
#include "ui/widgets/themed_inputs.h"

namespace shell {

core::Frame Shell::frame(const kit::App& app) const {
  return core::Frame{
      .library = library(app),
      .theme = widgets::current_theme(app),
      .animations_on = animations_on(),
  };
}

views::ViewFrame Shell::view_frame(Cx& cx) const {
  const kit::App& app = cx.app();
  std::optional<std::string> morphing;
  if (media.preview_fx && media.preview_fx->from_tile) morphing = media.preview_fx->item_id;
  return views::ViewFrame{
      .frame = frame(app),
      .route = route,
      .selection = selection,
      .thumbnails = library_model.read(app).thumb_memo(),
      .hovered_tile = hovered_tile,
      .morphing_tile = std::move(morphing),
      .workspace_scroll = scroll_handles.workspace,
      .send = cx.listener([](Shell& self, const views::Command& command, kit::Window& window,
                             Cx& cx) { self.carry_out(command, window, cx); }),
  };
}

kit::Element Shell::render_body(kit::Window& window, Cx& cx) {
  kit::Element element =
      views::render_body(body, view_frame(cx), workspace_size.width, workspace_size.height, window);
  if (body.wants_frame) wants_frame = true;
  // The thumbnails of what the body built are made first, those on screen before the rest.
  library_model.update(cx.app(), [&](model::LibraryModel& model, model::ModelContext& mcx) {
    model.show_thumbs(body.built, mcx);
  });
  return element;
}

void Shell::carry_out(const views::Command& command, kit::Window& window, Cx& cx) {
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, views::PressTile>) {
          click_item(c.id, c.click_count, c.modifiers, window, cx);
          if (c.on_board && c.click_count < 2) {
            const kit::App& app = cx.app();
            views::begin_canvas_drag(body, route, selection, *library(app),
                                     *library_model.read(app).thumb_memo(), c.id, c.position);
          }
        } else if constexpr (std::is_same_v<C, views::ReleaseTile>) {
          release_item(c.id, cx);
        } else if constexpr (std::is_same_v<C, views::OpenItemMenu>) {
          if (!selection.contains(c.id)) selection = {c.id};
          overlays.overlay = overlays::Overlay::ContextMenu{
              overlays::MenuTarget{overlays::MenuTarget::Items{selection}}, c.position};
          cx.notify();
        } else if constexpr (std::is_same_v<C, views::HoverTile>) {
          if (c.hovered) {
            if (hovered_tile == c.id) return;
            hovered_tile = c.id;
          } else {
            // Any leave clears the id; the next enter sets it again.
            if (!hovered_tile) return;
            hovered_tile.reset();
          }
          cx.notify();
        } else if constexpr (std::is_same_v<C, views::CopyColour>) {
          toast(copy::copy_text(c.hex, copy::copied_notice(c.hex), cx.app().platform()), false, cx);
        } else if constexpr (std::is_same_v<C, views::PressBoard>) {
          if (views::press_board(body, c.position, c.modifiers)) selection.clear();
          cx.notify();
        } else if constexpr (std::is_same_v<C, views::ChooseCanvasTool>) {
          views::set_canvas_tool(body, c.tool);
          cx.notify();
        } else if constexpr (std::is_same_v<C, views::ZoomCanvas>) {
          zoom(c.factor, cx);
        } else if constexpr (std::is_same_v<C, views::FitCanvas>) {
          fit_canvas(cx);
        } else if constexpr (std::is_same_v<C, views::ImportOrlith>) {
          prompt_import_orlith(window, cx);
        } else if constexpr (std::is_same_v<C, views::ImportFiles>) {
          prompt_import_files(window, cx);
        } else if constexpr (std::is_same_v<C, views::ShowNewItems>) {
          // At the top the items that wait show (and the glide of a scroll into view ends).
          scroll_handles.workspace.set_offset({0, 0});
          body.glide.reset();
          cx.notify();
        } else {
          static_assert(std::is_same_v<C, views::Paste>, "a view command with no case");
          paste(window, cx);
        }
      },
      command);
}

void Shell::fit_canvas(Cx& cx) {
  const kit::App& app = cx.app();
  if (views::fit_canvas(body, route, *library(app), *library_model.read(app).thumb_memo())) {
    cx.notify();
  }
}

void Shell::scroll_into_view(const views::Spot& spot, Cx& cx) {
  if (views::scroll_into_view(body, scroll_handles.workspace, animations_on(), cx.app().now(),
                              spot)) {
    cx.notify();
  }
}

std::optional<views::TileRect> Shell::tile_rect(const std::string& id, const kit::App& app) const {
  return views::tile_rect(body, route, *library(app), scroll_handles.workspace, id);
}

}  // namespace shell
