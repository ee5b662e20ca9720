// The preview overlay: the large stage of the previewed item (its picture, its video, or a card
// for links and notes), the paging strip that takes over while the user swipes, the backdrop
// and the chrome. Each frame first settles the preview's state (preview_frame.h), then draws
// from it: a change of item morphs the frame and slides the pictures in the stepping direction.
#include "ui/overlays/preview_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/animation.h"
#include "kit/app.h"
#include "ui/core/palette.h"
#include "ui/media/preview_geometry.h"
#include "ui/media/video_stage.h"
#include "ui/overlays/preview_chrome.h"
#include "ui/overlays/preview_controls.h"
#include "ui/overlays/preview_easing.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;
using Phase = media::PreviewTransition::Phase;

// The slide-in of cards.
constexpr double kSlideInMs = 200;
constexpr float kSlideInDistance = 28;
constexpr float kSlideInFromOpacity = 0.4f;
// Strip pages: how far they rise and how round they get at full motion.
constexpr float kStripRise = 28;
constexpr float kStripRadius = 14;

kit::Hsla mean_colour(const thumbs::Thumb& thumb) {
  constexpr float kByte = 255;
  return kit::from_rgb(thumb.mean.r / kByte, thumb.mean.g / kByte, thumb.mean.b / kByte);
}

Element picture_layer(const std::string& path) {
  return kit::img(path).absolute().inset(0).size_full();
}

// The stage during an open or close: faded, or hidden while the flying picture alone shows the
// item. Set before the slide-in, whose own opacity would otherwise replace it.
void follow_transition(Element& stage, const media::PreviewTransition& transition) {
  if (transition.phase == Phase::Fading) stage.opacity(transition.stage_fade);
  if (transition.phase == Phase::Flying) stage.opacity(0);
}

// Strip mode: the pages within the visible span, the current one with its large picture.
Element strip_content(const PreviewOverlayFrame& view, const PreviewFrame& frame,
                      const theme::Theme& t) {
  const StripFrame& strip = *frame.strip;
  const kit::Size area = frame.area;
  const float m = frame.motion;
  const float s = strip.scale;
  Element content = div().id("preview-strip").relative().flex_none().size(area.width, area.height);
  for (const StripPage& page : strip.pages) {
    Element inner = div();
    if (!page.thumb) {
      inner = preview_card_stage(*view.frame.library, *page.item, t, area.width, s);
    } else {
      const kit::Size fitted =
          preview_geometry::fit_pixels(page.thumb->width, page.thumb->height, area);
      const float radius = kStripRadius * m;
      inner = div()
                  .size(fitted.width * s, fitted.height * s)
                  .rounded(radius)
                  .bg(mean_colour(*page.thumb))
                  .child(kit::img(page.picture).size_full().rounded(radius));
    }
    content.child(
        div()
            .id("preview-slot-" + std::to_string(page.index))
            .absolute()
            .left((static_cast<float>(page.index) - strip.position) * strip.page_width * s)
            .top(-kStripRise * m)
            .size(area.width, area.height)
            .flex()
            .items_center()
            .justify_center()
            .child(std::move(inner)));
  }
  follow_transition(content, frame.transition);
  return content;
}

// The picture stage: the frame at its size in the morph, the outgoing picture sliding out and
// the incoming one sliding in, in the stepping direction.
Element picture_stage(const media::PreviewState& media, const PreviewFrame& frame,
                      const theme::Theme& t) {
  const PictureFrame& picture = *frame.picture;
  const media::PreviewStage& st = media.preview_stage;
  const std::string thumb_path = frame.thumb->path.string();
  Element stage_frame = div().id("preview-frame").relative().flex_none().overflow_hidden();
  if (picture.still) {
    stage_frame.size(picture.fitted.width, picture.fitted.height).child(picture_layer(thumb_path));
    if (st.large_picture) stage_frame.child(picture_layer(*st.large_picture));
  } else {
    const float eased = picture.eased;
    const kit::Size size = picture.size;
    const float shift = media.step_direction * size.width;
    stage_frame.size(size.width, size.height);
    if (st.previous_picture && eased < 1) {
      stage_frame.child(div()
                            .absolute()
                            .top(0)
                            .left(eased * -shift)
                            .size(size.width, size.height)
                            .child(picture_layer(*st.previous_picture)));
    }
    Element incoming = div()
                           .absolute()
                           .top(0)
                           .left((1 - eased) * shift)
                           .size(size.width, size.height)
                           .child(picture_layer(thumb_path));
    if (st.large_picture) incoming.child(picture_layer(*st.large_picture));
    stage_frame.child(std::move(incoming));
  }
  Element content = div()
                        .id("preview-stage")
                        .flex_none()
                        .size(frame.area.width, frame.area.height)
                        .flex()
                        .items_center()
                        .justify_center()
                        .child(std::move(stage_frame));
  if (frame.transition.phase == Phase::None) content.bg(t.color(palette::kSurface));
  return content;
}

// The stage of the previewed item: its video, its picture or its card.
Element stage_content(const media::PreviewState& preview, const PreviewOverlayFrame& view,
                      const PreviewFrame& frame, const theme::Theme& t, kit::App& app) {
  const records::ItemPtr& item = frame.item;
  Element content = div();
  if (frame.video) {
    content = div()
                  .id("preview-stage")
                  .w(frame.area.width)
                  .flex()
                  .justify_center()
                  .child(media::draw_video_stage(preview, *frame.video, t.color(palette::kSurface),
                                                 frame.poster, view.media_send, t, app));
  } else if (frame.picture) {
    content = picture_stage(preview, frame, t);
  } else {
    content = preview_card_stage(*view.frame.library, *item, t, frame.area.width, 1);
  }
  follow_transition(content, frame.transition);
  // What has no thumbnail (a card, or a video without its poster) slides in from the side the
  // preview stepped from.
  if (!frame.thumb && view.frame.animations_on && preview.opened_on != item->id) {
    const float direction = preview.step_direction;
    content = div()
                  .flex_none()
                  .child(std::move(content))
                  .with_animation("preview-in-" + item->id,
                                  {kit::milliseconds(kSlideInMs),
                                   overlays::ease_in_out_long_landing, kit::Playback::Once},
                                  [direction](Element& e, float p) {
                                    e.opacity(kSlideInFromOpacity + (1 - kSlideInFromOpacity) * p)
                                        .ml((1 - p) * kSlideInDistance * direction);
                                  });
  }
  return content;
}

}  // namespace

Element render_preview(media::PreviewState& preview, const PreviewOverlayFrame& view,
                       const records::ItemPtr& item, const media::PreviewTransition& transition,
                       float width, float height, kit::Window* window, kit::App& app,
                       bool& wants_frame) {
  const PreviewFrame frame =
      settle_preview(preview, view, item, transition, width, height, window, app);
  if (frame.wants_frame) wants_frame = true;
  return draw_preview(preview, view, frame, app);
}

Element draw_preview(const media::PreviewState& preview, const PreviewOverlayFrame& view,
                     const PreviewFrame& frame, kit::App& app) {
  const theme::Theme& t = view.frame.theme;
  const media::PreviewTransition& transition = frame.transition;
  Element content =
      frame.strip ? strip_content(view, frame, t) : stage_content(preview, view, frame, t, app);

  const size_t counter =
      frame.strip ? static_cast<size_t>(std::clamp(std::round(frame.strip->position), 0.0f,
                                                   static_cast<float>(frame.count - 1)))
                  : frame.index;
  const float chrome_opacity = transition.phase == Phase::None ? 1 : transition.chrome_fade;
  auto [buttons, dock] = preview_chrome(preview, view, frame.item, counter, frame.count,
                                        strip_info(frame), t, chrome_opacity);

  auto root = div()
                  .id("preview")
                  .relative()
                  .size_full()
                  .flex_col()
                  .items_center()
                  .justify_center()
                  .pb(preview_geometry::kDockBand)
                  .on_scroll_wheel(preview_wheel(view.send));
  if (transition.phase == Phase::None) {
    root.bg(theme::lerp(t.color(palette::kSurface), t.color(palette::kBackdrop), frame.motion));
  }
  return root.child(std::move(content)).child(std::move(buttons)).child(std::move(dock));
}

}  // namespace overlays
