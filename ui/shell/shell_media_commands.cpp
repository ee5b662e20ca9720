// The preview's side of the window: what the preview's handlers read of the window (the wheel's
// frame record), the paging they ask for and the video stage's commands, carried out with the
// window's state, and the video slot's late news, taken in on the main thread.
#include <string>
#include <type_traits>
#include <variant>

#include "kit/app.h"
#include "ui/media/preview_wheel.h"
#include "ui/media/video_sync.h"
#include "ui/shell/notice_texts.h"
#include "ui/shell/shell.h"
#include "ui/views/body.h"

namespace shell {

// Connects the preview's input to the window's state: wheel events, the video stage's commands and
// results that arrive later for the video slot. The media functions work on the shared media state
// and report whether something changed, and the methods here turn that answer into a redraw.
// Paging is handed on to the shell's own preview methods, so the grid behind can follow the
// previewed item.
void Shell::preview_scroll_wheel(const kit::ScrollWheelEvent& event, Cx& cx) {
  const media::WheelOutcome outcome =
      media::on_preview_scroll_wheel(media,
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
          // The layout comes before the search because the loop reads body.spots. An id that has
          // no spot there scrolls nothing.
          views::lay_out_all(body);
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
  // Asked for separately from paging, since a wheel event can need a redraw without changing the
  // item.
  if (outcome.redraw) cx.notify();
}

media::Send Shell::media_send(Cx& cx) const {
  return cx.listener([](Shell& self, const media::Command& command, kit::Window& window, Cx& cx) {
    self.carry_out(command, window, cx);
  });
}

// Scrubbing is a small state machine kept in media.video: a start sets the flag, moves count only
// while it is set, and a stop clears it. Stray moves or stops, or a missing video, therefore
// change nothing and cause no redraw.
void Shell::carry_out(const media::Command& command, kit::Window&, Cx& cx) {
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, media::TogglePlaying>) {
          if (media::toggle_playing(media)) cx.notify();
        } else if constexpr (std::is_same_v<C, media::StartScrubbing>) {
          if (!media.video) return;
          // Set before the seek and kept even if the seek reports no change, so the moves that
          // follow are still accepted.
          media.video->scrubbing = true;
          if (media::seek_video(media, c.x)) cx.notify();
        } else if constexpr (std::is_same_v<C, media::ScrubTo>) {
          if (media.video && media.video->scrubbing && media::seek_video(media, c.x)) cx.notify();
        } else if constexpr (std::is_same_v<C, media::StopScrubbing>) {
          if (!media.video || !media.video->scrubbing) return;
          media.video->scrubbing = false;
          cx.notify();
        } else if constexpr (std::is_same_v<C, media::ToggleMuted>) {
          if (media::toggle_muted(media)) cx.notify();
        }
      },
      command);
}

// Both callbacks may run after the window has closed, so they hold the shell weakly and go through
// update to reach it. The app is kept as a plain pointer and must outlive them.
media::VideoReplies Shell::video_replies(Cx& cx) const {
  return media::VideoReplies{
      .stream_found =
          [weak = cx.weak_entity(), app = &cx.app()](const std::string& item_id,
                                                     const std::string& address,
                                                     const video::StreamResult& result) {
            weak.update(*app, [&](Shell& self, Cx& cx) {
              // Redraws only if the result was taken in; the item id and address go along with it
              // so that it can be matched to the slot.
              if (media::open_resolved(self.media, item_id, address, result, cx.app())) {
                cx.notify();
              }
            });
          },
      .copy_tool_missing =
          [weak = cx.weak_entity(), app = &cx.app()] {
            weak.update(*app, [](Shell& self, Cx& cx) {
              self.toast(std::string(kNeedsFfmpeg), false, cx);
            });
          },
  };
}

// The tile_rect callback keeps this shell and the app by reference, so the record must not outlive
// either of them.
preview_flight::FlightFrame Shell::flight_frame(const kit::App& app) const {
  return preview_flight::FlightFrame{
      .library = library(app),
      .model = library_model.read(app),
      .workspace_size = workspace_size,
      .content = content_size.get(),
      .tile_rect = [this, &app](const std::string& id) { return tile_rect(id, app); },
  };
}

}  // namespace shell
