// The video stage: a frame sized to the video holding its picture, a centred status overlay, the
// bottom controls (play and pause, time, scrubber, mute) and the corner masks.
#include "ui/media/video_stage.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/effects.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/core/theme.h"
#include "ui/media/video_corners.h"
#include "ui/media/video_fit.h"
#include "ui/media/video_overlay.h"
#include "ui/media/video_slot.h"
#include "ui/media/video_sync.h"
#include "ui/media/video_time.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace media {

namespace {

using kit::div;
using kit::Element;

// The stage.
constexpr float kStageRadius = 12;
// Two shadows are layered: a wide one 18 px down, drawn in by its negative spread, and a near one
// that hugs the edge at half the shadow colour's opacity.
constexpr kit::Point kShadowOffset{0, 18};
constexpr float kShadowBlur = 48;
constexpr float kShadowSpread = -8;
constexpr kit::Point kNearShadowOffset{0, 2};
constexpr float kNearShadowBlur = 6;
// The loading pill.
constexpr float kPillPadY = 8;
constexpr float kPillPadX = 14;
constexpr float kPillRadius = 10;
constexpr float kPillAlpha = 0.6f;
constexpr float kPillText = 13;
// The big play disc.
constexpr float kDisc = 64;
constexpr float kDiscAlpha = 0.55f;
constexpr float kDiscIcon = 26;
// The controls bar.
constexpr float kBarHeight = 56;
constexpr float kBarPadTop = 14;
constexpr float kBarPadX = 12;
constexpr float kBarGap = 10;
constexpr float kBarAlpha = 0.6f;
constexpr float kTimeText = 12;
// The track is taller than the rail painted in it: 20 px against 4 leaves 8 px above and below the
// line where a press still counts.
constexpr float kTrackHeight = 20;
constexpr float kRailHeight = 4;
constexpr float kRailRadius = 2;
constexpr float kRailAlpha = 0.3f;
// The round controls.
constexpr float kButton = 28;
// Also rounds the browser button of the message panel.
constexpr float kButtonRadius = 7;
constexpr float kButtonIcon = 15;
constexpr float kButtonHover = 0.16f;
// The message panel.
constexpr float kPanelMaxWidth = 360;
constexpr float kPanelPad = 16;
constexpr float kPanelGap = 10;
constexpr float kPanelRadius = 12;
constexpr float kPanelAlpha = 0.72f;
constexpr float kMessageText = 13.5f;
constexpr float kHintText = 12;
constexpr float kHintAlpha = 0.7f;
constexpr float kBrowserHeight = 30;
constexpr float kBrowserPadX = 12;
constexpr float kBrowserGap = 6;
constexpr float kBrowserBorderAlpha = 0.35f;
constexpr float kBrowserHover = 0.12f;
constexpr float kBrowserIcon = 13;
constexpr float kBrowserText = 12.5f;
constexpr int kMediumWeight = 500;
constexpr int kBoldWeight = 600;

// Takes the player's values once per frame, so that the poster test, the centre overlay and the
// controls bar all go by the same reading. Without a player the defaults stay: a null frame, no
// status and an unknown length.
PlayerReading read(const video::Player* player) {
  PlayerReading r;
  if (!player) return r;
  r.frame = player->frame();
  r.status = player->status();
  r.playing = player->playing();
  r.muted = player->muted();
  r.current = player->current();
  r.duration = player->duration();
  r.duration_known = player->duration_known();
  return r;
}

// The poster stands in for the video until the player has a frame.
bool shows_poster(const VideoStageFrame& frame, const video::Player* player) {
  // A slot that is still finding its stream, or has failed, has no player and so counts as showing
  // the poster. A false result therefore also tells the caller that the slot holds a player.
  return !player || frame.reading.frame.isNull();
}

// A click listener of a control that sends `command`, the stage under it not clicked.
kit::Handler<kit::ClickEvent> control_sends(const Send& send, Command command) {
  // Without the stop, a click on the play button would go on to the stage's own listener and
  // TogglePlaying would be sent twice. `send` and `command` are captured by copy because the
  // listener runs after this call has returned.
  return [send, command](const kit::ClickEvent&, kit::Window& window, kit::App& app) {
    window.stop_propagation();
    send(command, window, app);
  };
}

// Builds the look only; the caller adds the click listener to the element returned.
Element video_button(std::string id, std::string_view icon) {
  return widgets::hover_white(div()
                                  .id(std::move(id))
                                  .size(kButton)
                                  .flex_none()
                                  .rounded(kButtonRadius)
                                  .flex()
                                  .items_center()
                                  .justify_center()
                                  .cursor_pointer()
                                  .child(icons::icon(icon, kButtonIcon).text_color(kit::white())),
                              kButtonHover);
}

Element pill(std::string_view text) {
  return div()
      .pt(kPillPadY)
      .pb(kPillPadY)
      .pl(kPillPadX)
      .pr(kPillPadX)
      .rounded(kPillRadius)
      .bg(kit::black().with_alpha(kPillAlpha))
      .text_color(kit::white())
      .text_size(kPillText)
      .font_weight(kMediumWeight)
      .child(std::string(text));
}

// Has no listener of its own: a click on the disc is left to the stage, which toggles playing.
Element play_disc() {
  return div()
      .size(kDisc)
      .rounded_full()
      .bg(kit::black().with_alpha(kDiscAlpha))
      .flex()
      .items_center()
      .justify_center()
      .child(icons::icon("play", kDiscIcon).text_color(kit::white()));
}

// Centred over the whole stage.
Element centred(Element content) {
  // The wrapper is absolute, so it takes no room from the stage's other children, and its flex box
  // centres content whose size is not known here.
  return div().absolute().inset(0).flex().items_center().justify_center().child(
      std::move(content));
}

// The message text is always there; the install hint and the browser button are added below it
// only when the message carries them, so a plain failure is a single bold line.
Element message_panel(const playback::CentreOverlay::Message& message) {
  Element panel = div()
                      .flex_col()
                      .max_w(kPanelMaxWidth)
                      .p(kPanelPad)
                      .gap(kPanelGap)
                      .rounded(kPanelRadius)
                      .bg(kit::black().with_alpha(kPanelAlpha))
                      .text_color(kit::white())
                      .child(div()
                                 .text_size(kMessageText)
                                 .font_weight(kBoldWeight)
                                 .child(message.text));
  if (message.install_hint) {
    panel.child(div()
                    .text_size(kHintText)
                    .text_color(kit::white().with_alpha(kHintAlpha))
                    .child(std::string(playback::kInstallHint)));
  }
  if (message.page_address) {
    Element button =
        div()
            .id("video-open-browser")
            .h(kBrowserHeight)
            .pl(kBrowserPadX)
            .pr(kBrowserPadX)
            .flex_row()
            .gap(kBrowserGap)
            .rounded(kButtonRadius)
            .border(1)
            .border_color(kit::white().with_alpha(kBrowserBorderAlpha))
            .items_center()
            .justify_center()
            .cursor_pointer()
            .child(icons::icon("arrow-up-right", kBrowserIcon).text_color(kit::white()))
            .child(div()
                       .text_size(kBrowserText)
                       .font_weight(kMediumWeight)
                       .child(std::string(playback::kOpenInBrowser)))
            // The page, not the stream.
            .on_click([address = *message.page_address](const kit::ClickEvent&,
                                                        kit::Window& window, kit::App& app) {
              // Keeps the click from the stage the panel lies in. The address was copied into the
              // listener because the message it comes from is a local of centre_layer, gone by the
              // time of a click.
              window.stop_propagation();
              app.platform().open_url(address);
            });
    panel.child(widgets::hover_white(std::move(button), kBrowserHover));
  }
  return panel;
}

// The stage's box, sized to the video: a click toggles playing once it is ready, and the
// pointer drags the play head while the track is held, over the stage or outside it, until the
// left button comes up.
Element stage_box(kit::Size size, const std::vector<kit::BoxShadow>& shadows, bool ready,
                  const Send& send) {
  // A relative box is what the absolute picture, overlay and bar are placed against, and flex_none
  // keeps the parent's layout from squeezing the fitted size.
  Element stage = div()
                      .id("video-stage")
                      .relative()
                      .w(size.width)
                      .h(size.height)
                      .flex_none()
                      .rounded(kStageRadius)
                      .overflow_hidden()
                      .bg(kit::black())
                      .shadow(shadows);
  // While the video loads or has failed, the stage gets neither the pointer cursor nor the click
  // listener; the move and release listeners below are set in either case.
  if (ready) {
    stage.cursor_pointer().on_click([send](const kit::ClickEvent&, kit::Window& window,
                                           kit::App& app) { send(TogglePlaying{}, window, app); });
  }
  // Shared by both release listeners, over the stage and outside it, so a drag let go elsewhere
  // still ends.
  const auto stop = [send](const kit::MouseUpEvent&, kit::Window& window, kit::App& app) {
    send(StopScrubbing{}, window, app);
  };
  stage
      .on_mouse_move([send](const kit::MouseMoveEvent& e, kit::Window& window, kit::App& app) {
        // Sent whether or not the track is held: the stage keeps no drag state, so the receiver
        // has to tell a drag from a plain move. The x goes out as the event gives it, not yet
        // relative to the track.
        send(ScrubTo{e.position.x}, window, app);
      })
      .on_mouse_up(kit::MouseButton::Left, stop)
      .on_mouse_up_out(kit::MouseButton::Left, stop);
  return stage;
}

// The picture: the newest frame, else the poster.
std::optional<Element> frame_or_poster(const playback::VideoSlot& slot,
                                       const VideoStageFrame& frame,
                                       const std::optional<std::string>& poster) {
  // Past this test the slot has a player, so the variant holds the shared pointer and std::get
  // below cannot throw.
  if (!shows_poster(frame, slot.state.player())) {
    std::weak_ptr<video::Player> weak = std::get<std::shared_ptr<video::Player>>(slot.state.value);
    // The surface gets a function instead of the frame already read, so it takes the newest
    // picture whenever it calls. The pointer is weak so that an element still around does not keep
    // a replaced player, and its sound, alive.
    return kit::video_surface(
               [weak]() -> kit::VideoFrame {
                 // The lock holds the player for the length of the call; once the slot has let it
                 // go, the surface gets an empty frame.
                 if (auto p = weak.lock()) return p->frame();
                 return {};
               },
               kit::ObjectFit::Contain)
        .absolute()
        .inset(0);
  }
  // Contain, as for the video, so a poster of other proportions is neither cropped nor stretched
  // and the stage's black fills the rest.
  if (poster) return kit::img(*poster).absolute().inset(0).object_fit(kit::ObjectFit::Contain);
  return std::nullopt;
}

// The centre overlay: a message, the loading pill or the big play disc.
std::optional<Element> centre_layer(const playback::VideoSlot& slot, const PlayerReading& r,
                                    const kit::App& app) {
  // The yt-dlp search is passed as a function, which leaves it to centre_overlay whether to run
  // it.
  const playback::CentreOverlay overlay =
      playback::centre_overlay(slot, r.status, r.playing, [&app] {
        // Searched at every render: the hint goes once the tool is installed.
        return playback::video_tools(app).find_yt_dlp().has_value();
      });
  if (const auto* message = std::get_if<playback::CentreOverlay::Message>(&overlay.value)) {
    return centred(message_panel(*message));
  }
  if (const auto* loading = std::get_if<playback::CentreOverlay::Pill>(&overlay.value)) {
    return centred(pill(loading->text));
  }
  if (std::holds_alternative<playback::CentreOverlay::PlayDisc>(overlay.value)) {
    return centred(play_disc());
  }
  // With no message, pill or disc to show, the picture stays uncovered.
  return std::nullopt;
}

// The scrubber's track: the played share filled, and a press that starts scrubbing once the
// length is known.
Element scrub_track(const playback::VideoSlot& slot, const PlayerReading& r, const Send& send) {
  // At 30 s of 120 s the fill is 0.25, a quarter of the rail. An unknown length may be NaN or 0,
  // so it must not reach the division; the clamp keeps a play head slightly past the length from
  // overrunning the rail.
  const float fill =
      r.duration_known ? std::clamp(static_cast<float>(r.current / r.duration), 0.f, 1.f) : 0.f;
  // The probe, added last, spans the whole track and records its bounds in the slot, where
  // seek_video reads them. With the track starting at x 100 and 400 wide, a pointer at 200 means a
  // quarter of the length.
  Element track =
      div()
          .id("video-track")
          .relative()
          .flex_1()
          .h(kTrackHeight)
          .flex_row()
          .items_center()
          .cursor_pointer()
          .child(
              div()
                  .w_full()
                  .h(kRailHeight)
                  .rounded(kRailRadius)
                  .bg(kit::white().with_alpha(kRailAlpha))
                  .child(
                      div().w(kit::relative(fill)).h_full().rounded(kRailRadius).bg(kit::white())))
          .child(kit::size_probe(slot.track).absolute().inset(0));
  // Without a length, a place on the track cannot be turned into a time, so no press is taken;
  // seek_video makes the same test before it moves the play head.
  if (r.duration_known) {
    track.on_mouse_down(kit::MouseButton::Left,
                        [send](const kit::MouseDownEvent& e, kit::Window& window, kit::App& app) {
                          // The press that starts a drag stays with the track and is not passed on
                          // to the stage around it.
                          window.stop_propagation();
                          send(StartScrubbing{e.position.x}, window, app);
                        });
  }
  return track;
}

// The controls bar along the bottom: play and pause, the time, the track and mute.
Element controls_bar(const playback::VideoSlot& slot, const PlayerReading& r, const Send& send) {
  // The track is the flexible part of the row: it takes the width that the buttons and the time
  // label leave, so a longer label makes it narrower.
  Element track = scrub_track(slot, r, send);
  // The play button's icon shows what a click will do, pause while playing, whereas the mute
  // button's icon shows the present state, volume-off while muted.
  return div()
      .absolute()
      .left(0)
      .right(0)
      .bottom(0)
      .h(kBarHeight)
      .pt(kBarPadTop)
      .pl(kBarPadX)
      .pr(kBarPadX)
      .gap(kBarGap)
      .flex_row()
      .items_center()
      .bg(kit::linear_gradient(180, {kit::black().with_alpha(0), 0},
                               {kit::black().with_alpha(kBarAlpha), 1}))
      .child(video_button("video-play", r.playing ? "pause" : "play")
                 .on_click(control_sends(send, TogglePlaying{})))
      .child(div()
                 .flex_none()
                 .text_color(kit::white())
                 .text_size(kTimeText)
                 .font_weight(kMediumWeight)
                 .child(playback::time_label(r.current, r.duration, r.duration_known)))
      .child(std::move(track))
      .child(video_button("video-mute", r.muted ? "volume-off" : "volume")
                 .on_click(control_sends(send, ToggleMuted{})));
}

}  // namespace

std::optional<VideoStageFrame> settle_video_stage(PreviewState& preview, const records::Item& item,
                                                  kit::Cell<std::optional<kit::Size>> picture_size,
                                                  const std::optional<std::string>& poster,
                                                  float width, float height, kit::Window& window) {
  // The slot can still hold another item's video until sync_video has replaced it; the id test
  // keeps that video from being drawn for this item.
  if (!preview.video || preview.video->item_id != item.id) return std::nullopt;
  const video::Player* player = preview.video->state.player();
  if (player) {
    const kit::Size own = player->presentation_size();
    // Has to come before fit_stage, which reads the cell, so that the first frame to know the
    // video's size is already laid out by it. An unknown size is empty and leaves the earlier
    // picture's size in place.
    if (own.width > 0 && own.height > 0) picture_size.set(own);
  }
  VideoStageFrame frame;
  frame.size = playback::fit_stage(picture_size.get(), width, height);
  frame.reading = read(player);
  // One request brings one frame, so it is repeated as long as the video loads, plays, seeks or is
  // scrubbed; otherwise the time and the fill would stand still. A slot still finding its stream
  // asks for none, as resolve_stream notifies when the result is applied.
  if (video_wants_frames(preview)) window.request_animation_frame();
  // Once the player has a frame, the poster is no longer recorded, even though its path is still
  // passed in.
  if (shows_poster(frame, player) && poster) preview.pictures_now[*poster] = item.id;
  return frame;
}

Element draw_video_stage(const PreviewState& preview, const VideoStageFrame& frame,
                         kit::Hsla backdrop, const std::optional<std::string>& poster,
                         const Send& send, const theme::Theme& theme, kit::App& app) {
  // The slot is dereferenced untested: `frame` must come from settle_video_stage for this same
  // preview, which gives one only when the slot is filled.
  const playback::VideoSlot& slot = *preview.video;
  const PlayerReading& r = frame.reading;
  const kit::Hsla shadow = theme.color(palette::kShadow);
  // The stage and the corner masks share this list. It is moved into the masks at the end, after
  // stage_box has read it, so a later use would find it emptied.
  std::vector<kit::BoxShadow> shadows = {
      {shadow, kShadowOffset, kShadowBlur, kShadowSpread},
      {shadow.opacity(0.5f), kNearShadowOffset, kNearShadowBlur, 0},
  };
  // No player means no status, so a slot that is finding its stream or has failed counts as not
  // ready and gets no controls.
  const bool ready = r.status && r.status->ready();

  // Later children lie over earlier ones, so the order is picture, overlay, bar, masks; a picture
  // added later would hide the rest.
  Element stage = stage_box(frame.size, shadows, ready, send);
  if (std::optional<Element> picture = frame_or_poster(slot, frame, poster)) {
    stage.child(std::move(*picture));
  }
  if (std::optional<Element> overlay = centre_layer(slot, r, app)) {
    stage.child(std::move(*overlay));
  }
  // Added after the overlay, whose wrapper spans the whole stage, so that the controls lie above
  // it.
  if (ready) stage.child(controls_bar(slot, r, send));
  // The corner masks over everything.
  stage.child(playback::corner_masks(backdrop, std::move(shadows), kStageRadius));
  return stage;
}

std::optional<kit::Element> render_video_stage(PreviewState& preview, const records::Item& item,
                                               kit::Hsla backdrop,
                                               kit::Cell<std::optional<kit::Size>> picture_size,
                                               const std::optional<std::string>& poster,
                                               float width, float height, kit::Window& window,
                                               const Send& send, const theme::Theme& theme,
                                               kit::App& app) {
  const std::optional<VideoStageFrame> frame =
      settle_video_stage(preview, item, std::move(picture_size), poster, width, height, window);
  // Drawing would dereference both the empty frame and a slot that may not be there.
  if (!frame) return std::nullopt;
  return draw_video_stage(preview, *frame, backdrop, poster, send, theme, app);
}

}  // namespace media
