// The preview overlay: the large stage of the previewed item (its picture, its video, or a card
// for links and notes), the paging strip that takes over while the user swipes, the backdrop
// and the chrome. The stage remembers what it showed last so that a change of item morphs the
// frame and slides the pictures in the stepping direction.
#include "ui/overlays/preview_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/animation.h"
#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/media/preview_geometry.h"
#include "ui/media/video_stage.h"
#include "ui/overlays/preview_chrome.h"
#include "ui/overlays/preview_controls.h"
#include "ui/overlays/preview_easing.h"
#include "ui/views/body.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;
using shell::Shell;
using Phase = media::PreviewTransition::Phase;

// The frame morph between items, and the slide-in of cards.
constexpr double kMorphMs = 280;
constexpr double kSlideInMs = 200;
constexpr float kSlideInDistance = 28;
constexpr float kSlideInFromOpacity = 0.4f;
// Strip pages: the scale lost at full motion, how far they rise and how round they get.
constexpr float kStripShrink = 0.22f;
constexpr float kStripRise = 28;
constexpr float kStripRadius = 14;

std::optional<size_t> index_in(const std::vector<model::ItemPtr>& items, const std::string& id) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->id == id) return i;
  }
  return std::nullopt;
}

kit::Hsla mean_colour(const thumbs::Thumb& thumb) {
  constexpr float kByte = 255;
  return kit::from_rgb(thumb.mean.r / kByte, thumb.mean.g / kByte, thumb.mean.b / kByte);
}

kit::Size lerp_size(kit::Size a, kit::Size b, float t) {
  return {a.width + (b.width - a.width) * t, a.height + (b.height - a.height) * t};
}

Element picture_layer(const std::string& path) {
  return kit::img(path).absolute().inset(0).size_full();
}

}  // namespace

Element render_preview(Shell& shell, const model::ItemPtr& item, Shell::Cx& cx) {
  return render_preview(shell, item, media::PreviewTransition{}, shell.workspace_size.width,
                        shell.workspace_size.height, nullptr, cx);
}

Element render_preview(Shell& shell, const model::ItemPtr& item,
                       const media::PreviewTransition& transition, float width, float height,
                       kit::Window* window, Shell::Cx& cx) {
  kit::App& app = cx.app();
  const kit::Instant now = app.now();
  const theme::Theme& t = widgets::current_theme(app);
  const model::LibraryPtr lib = shell.library(app);
  const model::LibraryModel& model = shell.library_model.read(app);
  if (shell.media.opened_on && *shell.media.opened_on != item->id) shell.media.opened_on.reset();

  const kit::Size area = preview_geometry::stage_area(width, height);
  const std::vector<model::ItemPtr>& items = views::body_items(shell, lib);
  const size_t count = std::max<size_t>(items.size(), 1);
  const std::optional<size_t> found = index_in(items, item->id);
  const size_t k = found.value_or(0);
  const float m = shell.media.strip ? shell.media.strip->motion : 0;
  const auto thumb = model.thumb(item->id);
  const bool card = item->kind == model::ItemKind::Text || !thumb;

  // The stage during an open or close: faded, or hidden while the flying picture alone shows
  // the item. Set before the slide-in, whose own opacity would otherwise replace it.
  const auto follow_transition = [&](Element& stage) {
    if (transition.phase == Phase::Fading) stage.opacity(transition.stage_fade);
    if (transition.phase == Phase::Flying) stage.opacity(0);
  };
  Element content = div();
  std::optional<float> position;
  if (shell.media.strip) {
    // Strip mode: the pages within the visible span, the current one with its large picture.
    const float w = shell.media.strip->page_width;
    const float p = shell.media.strip->strip.position(w, now, static_cast<float>(count - 1));
    position = p;
    const float s = 1 - kStripShrink * m;
    content = div().id("preview-strip").relative().flex_none().size(area.width, area.height);
    if (!items.empty()) {
      const float half = (area.width / 2) / (w * s) + 0.5f;
      const auto first = static_cast<long long>(std::max(std::floor(p - half), 0.0f));
      const auto last = std::min(static_cast<long long>(std::ceil(p + half)),
                                 static_cast<long long>(items.size()) - 1);
      for (long long i = first; i <= last; ++i) {
        const model::ItemPtr& page = items[static_cast<size_t>(i)];
        const auto page_thumb = model.thumb(page->id);
        Element inner = div();
        if (page->kind == model::ItemKind::Text || !page_thumb) {
          inner = preview_card_stage(shell, *page, t, area.width, s, app);
        } else {
          const kit::Size fitted =
              preview_geometry::fit_pixels(page_thumb->width, page_thumb->height, area);
          const float radius = kStripRadius * m;
          std::string path = page_thumb->path.string();
          if (page->id == item->id) {
            if (auto large = overlays::preview_picture(shell.library_model, page->id, app)) {
              path = large->string();
            }
          }
          shell.media.pictures_now[path] = page->id;
          inner = div()
                      .size(fitted.width * s, fitted.height * s)
                      .rounded(radius)
                      .bg(mean_colour(*page_thumb))
                      .child(kit::img(path).size_full().rounded(radius));
        }
        content.child(div()
                          .id("preview-slot-" + std::to_string(i))
                          .absolute()
                          .left((static_cast<float>(i) - p) * w * s)
                          .top(-kStripRise * m)
                          .size(area.width, area.height)
                          .flex()
                          .items_center()
                          .justify_center()
                          .child(std::move(inner)));
      }
    }
    follow_transition(content);
  } else {
    std::optional<Element> video;
    if (window) {
      kit::Cell<std::optional<kit::Size>> picture_size;
      std::optional<std::string> poster;
      if (thumb) {
        picture_size.set(kit::Size{static_cast<float>(thumb->width),
                                   static_cast<float>(thumb->height)});
        poster = thumb->path.string();
      }
      video = media::render_video_stage(shell.media, *item, t.color(palette::kSurface),
                                        picture_size, poster, area.width, area.height, *window, cx);
    }
    if (video) {
      content = div()
                    .id("preview-stage")
                    .w(area.width)
                    .flex()
                    .justify_center()
                    .child(std::move(*video));
    } else if (card) {
      content = preview_card_stage(shell, *item, t, area.width, 1, app);
    } else {
      // The picture stage: the frame morphs from its size at the last change of item.
      const kit::Size fitted = preview_geometry::fit_pixels(thumb->width, thumb->height, area);
      media::PreviewStage& st = shell.media.preview_stage;
      float eased = 1;
      if (st.morph_start) {
        const double elapsed = std::max(0.0, kit::to_milliseconds(now - *st.morph_start));
        eased = overlays::zereviv_erazav(static_cast<float>(std::min(elapsed / kMorphMs, 1.0)));
      }
      const kit::Size current = st.morph_start ? lerp_size(st.from, st.to, eased) : fitted;
      const std::string thumb_path = thumb->path.string();
      if (!st.staged_id) {
        st = media::PreviewStage{};
        st.staged_id = item->id;
        st.morph_start = now;
        st.from = st.to = fitted;
        st.picture = thumb_path;
      } else if (*st.staged_id != item->id) {
        st.generation = st.morph_start ? st.generation + 1 : 1;
        st.previous_picture = st.picture;
        st.staged_id = item->id;
        st.picture = thumb_path;
        st.morph_start = now;
        st.from = current;
        st.to = fitted;
        eased = 0;
      } else {
        st.picture = thumb_path;
        st.to = fitted;
        if (st.generation == 0) st.from = fitted;
      }
      // The large picture, after warming the neighbours' previews.
      std::optional<std::filesystem::path> large =
          found ? overlays::preview_picture_warm(shell.library_model, items, k, app)
                : overlays::preview_picture(shell.library_model, item->id, app);
      st.large_picture.reset();
      if (large && *large != thumb->path) st.large_picture = large->string();
      shell.media.pictures_now[thumb_path] = item->id;
      if (st.large_picture) {
        shell.media.large_picture_now = st.large_picture;
        shell.media.pictures_now[*st.large_picture] = item->id;
      }

      Element frame = div().id("preview-frame").relative().flex_none().overflow_hidden();
      const bool still = st.generation == 0 || !shell.animations_on();
      if (still) {
        frame.size(fitted.width, fitted.height).child(picture_layer(thumb_path));
        if (st.large_picture) frame.child(picture_layer(*st.large_picture));
      } else {
        if (eased < 1) shell.wants_frame = true;
        const kit::Size size = lerp_size(st.from, st.to, eased);
        const float shift = shell.media.step_direction * size.width;
        frame.size(size.width, size.height);
        if (st.previous_picture && eased < 1) {
          frame.child(div()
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
        frame.child(std::move(incoming));
      }
      content = div()
                    .id("preview-stage")
                    .flex_none()
                    .size(area.width, area.height)
                    .flex()
                    .items_center()
                    .justify_center()
                    .child(std::move(frame));
      if (transition.phase == Phase::None) content.bg(t.color(palette::kSurface));
    }
    follow_transition(content);
    // What has no thumbnail (a card, or a video without its poster) slides in from the side
    // the preview stepped from.
    if (!thumb && shell.animations_on() && shell.media.opened_on != item->id) {
      const float direction = shell.media.step_direction;
      content = div().flex_none().child(std::move(content)).with_animation(
          "preview-in-" + item->id,
          {kit::milliseconds(kSlideInMs), overlays::zereviv_erazav, kit::Playback::Once},
          [direction](Element& e, float p) {
            e.opacity(kSlideInFromOpacity + (1 - kSlideInFromOpacity) * p)
                .ml((1 - p) * kSlideInDistance * direction);
          });
    }
  }

  const size_t counter =
      position ? static_cast<size_t>(std::clamp(std::round(*position), 0.0f,
                                                static_cast<float>(count - 1)))
               : k;
  std::optional<media::StripInfo> strip_info;
  if (shell.media.strip) strip_info = media::StripInfo{&items, *position, m};
  const float chrome_opacity = transition.phase == Phase::None ? 1 : transition.chrome_fade;
  auto [buttons, dock] =
      preview_chrome(shell, item, counter, count, strip_info, t, chrome_opacity, cx);

  auto root = div()
                  .id("preview")
                  .relative()
                  .size_full()
                  .flex_col()
                  .items_center()
                  .justify_center()
                  .pb(preview_geometry::kDockBand)
                  .on_scroll_wheel(overlays::preview_wheel(cx));
  if (transition.phase == Phase::None) {
    root.bg(theme::lerp(t.color(palette::kSurface), t.color(palette::kBackdrop), m));
  }
  return root.child(std::move(content)).child(std::move(buttons)).child(std::move(dock));
}

}  // namespace overlays
