// The library window's frame: the per-frame bookkeeping (slides, picture eviction, the previewed
// item's existence) and the tree from the outside in: header, workspace row with the sliding
// sidebar, the content card and the sliding info panel, and the overlay slot over everything.
#include "ui/shell/shell_layout.h"

#include <algorithm>
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/app_name.h"
#include "ui/core/palette.h"
#include "ui/info/info_panel.h"
#include "ui/media/preview_body.h"
#include "ui/media/preview_demo.h"
#include "ui/overlays/preview_chrome.h"
#include "ui/overlays/preview_overlay.h"
#include "ui/shell/shell.h"
#include "ui/views/body.h"
#include "ui/views/body_glide.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kRootTextSize = 13;

// The preview overlay's pieces the content card's body draws, from this frame's record.
media::PreviewOverlay preview_overlay(Shell& shell, const overlays::PreviewOverlayFrame& view,
                                      kit::App& app) {
  return {
      [&](const records::ItemPtr& item, const media::PreviewTransition& transition, float width,
          float height, kit::Window* window) {
        return overlays::render_preview(shell.media, view, item, transition, width, height, window,
                                        app, shell.wants_frame);
      },
      [&](const records::Item& item, const theme::Theme& theme, float width, float scale) {
        return overlays::preview_card_stage(*view.frame.library, item, theme, width, scale);
      },
      [&](const records::ItemPtr& item, size_t index, size_t count,
          const std::optional<media::StripInfo>& strip, const theme::Theme& theme, float opacity) {
        return overlays::preview_chrome(shell.media, view, item, index, count, strip, theme,
                                        opacity);
      }};
}

// What the content card's body reads of the window in this frame.
media::PreviewBodyFrame preview_body_frame(Shell& shell, kit::Window& window, Shell::Cx& cx) {
  kit::App& app = cx.app();
  const records::LibraryPtr& lib = shell.library(app);
  return {
      .frame = shell.frame(app),
      .flight = shell.flight_frame(app),
      .items = views::body_items(shell.body, shell.route, lib),
      // Only a demo window (which animates nothing of its own) holds its opening transition.
      .held = shell.animate ? std::nullopt : preview_demo::held(cx.entity()),
      .replies = shell.video_replies(cx),
      .workspace = [&shell, &window, &cx] { return shell.render_body(window, cx); },
  };
}

}  // namespace

kit::Size workspace_size_for(kit::Size window, float header_height, bool sidebar, bool info) {
  const float width =
      window.width - (sidebar ? kSidebarWidth : 0) - 2 * kContentInset - (info ? kInfoWidth : 0);
  const float height = window.height - header_height - 2 * kContentInset;
  return {std::max(width, kMinWorkspace), std::max(height, kMinWorkspace)};
}

void Shell::set_sidebar_visible(bool visible, Cx& cx) {
  if (visible == sidebar.sidebar_visible) return;
  const kit::Instant now = cx.app().now();
  // From the width shown now: a second toggle during a slide turns it back from there.
  sidebar.sidebar_slide.from = sidebar.sidebar_slide.start
                                   ? sidebar.sidebar_slide.value(now, kSidebarSlideMs)
                                   : (sidebar.sidebar_visible ? 1.0f : 0.0f);
  sidebar.sidebar_slide.to = visible ? 1.0f : 0.0f;
  sidebar.sidebar_slide.start = now;
  ++sidebar.sidebar_slide_gen;
  sidebar.sidebar_visible = visible;
  cx.notify();
}

void Shell::begin_frame(kit::Window& window, Cx& cx) {
  kit::App& app = cx.app();
  reduce_motion = app.reduce_motion();
  const kit::Instant now = window.frame_time();
  const records::LibraryPtr lib = library(app);
  // The title names what the window shows, so that a task bar or a window switcher tells two
  // library windows apart.
  window.set_title(::core::window_title(route.title(*lib)));

  // A previewed item deleted elsewhere closes the preview silently.
  if (media.preview && !lib->entry(*media.preview)) {
    media.preview.reset();
    media.preview_caches = {};
  }
  auto& stage = media.preview_caches.remembered_stage_id;
  if (!stage) {
    stage = media.preview;
  } else if (!media.preview || *stage != *media.preview) {
    stage = std::string();
  }

  // The window's scroll glide moves its handle before the body reads the offset.
  views::step_scroll_glide(body, scroll_handles.workspace, window);

  const kit::Size size = window.viewport_size();
  workspace_size =
      workspace_size_for(size, kHeaderHeight, sidebar.sidebar_visible, info.info_visible);
  workspace_width = workspace_size.width;

  // The info panel's slide, and the timer that removes a hidden panel after it.
  if (info.info_visible != info.info_seen) {
    info.info_slide.from = info.info_slide.value(now, info::kInfoSlideMs);
    info.info_slide.to = info.info_visible ? 1.0f : 0.0f;
    info.info_slide.start = now;
    ++info.info_slide_gen;
    info.info_slide_end.reset();
    info.info_seen = info.info_visible;
    if (!info.info_visible && animations_on()) {
      info.info_slide_end = now + kit::milliseconds(info::kInfoSlideMs);
      cx.spawn([](kit::WeakEntity<Shell> weak, kit::App& app) -> kit::Task {
          co_await app.timer(kit::milliseconds(kInfoHideTimerMs));
          weak.update(app, [](Shell&, Cx& cx) { cx.notify(); });
        }).detach();
    }
  }
  // The preview's presence slide.
  const bool no_preview = !media.preview;
  if (no_preview != media.no_preview_seen) {
    media.preview_slide.from = media.preview_slide.value(now, media::kPreviewSlideMs);
    media.preview_slide.to = no_preview ? 1.0f : 0.0f;
    media.preview_slide.start = now;
    ++media.preview_slide_gen;
    media.preview_slide_end.reset();
    media.no_preview_seen = no_preview;
    if (!no_preview && animations_on()) {
      media.preview_slide_end = now + kit::milliseconds(media::kPreviewSlideMs);
      cx.spawn([](kit::WeakEntity<Shell> weak, kit::App& app) -> kit::Task {
          co_await app.timer(kit::milliseconds(kPreviewOpenTimerMs));
          weak.update(app, [](Shell&, Cx& cx) { cx.notify(); });
        }).detach();
    }
  }
  wants_frame = false;
}

void Shell::end_frame(kit::Window& window, kit::App& app) {
  // Pictures drawn last frame and not this one leave the picture cache, unless the preview
  // still shows their item, an open or close transition flies it, or their tile is only
  // covered.
  const records::LibraryPtr lib = library(app);
  for (const auto& [path, id] : media.pictures_last) {
    if (media.pictures_now.count(path)) continue;
    if (media.preview && *media.preview == id) continue;
    if (media.preview_fx && media.preview_fx->item_id == id) continue;
    if (!lib->entry(id) || !views::tile_visible(body, id)) app.images().evict(path);
  }
  media.pictures_last = std::move(media.pictures_now);
  media.pictures_now.clear();
  // A hover-tracked button that vanished while hovered lets go of the hover.
  if (button_hover) {
    const auto& drawn = toolbar_ids.get();
    if (std::find(drawn.begin(), drawn.end(), *button_hover) == drawn.end()) button_hover.reset();
  }
  toolbar_ids.set({});
  if (wants_frame) window.request_animation_frame();
}

float Shell::slide_value(const widgets::Slide& slide, double duration_ms,
                         kit::Window& window) const {
  if (!animations_on() || !slide.start) return slide.to;
  const double elapsed = kit::to_milliseconds(window.frame_time() - *slide.start);
  if (elapsed < duration_ms) window.request_animation_frame();
  return slide.value(window.frame_time(), duration_ms);
}

Element Shell::render(kit::Window& window, Cx& cx) {
  begin_frame(window, cx);
  const theme::Theme t = widgets::current_theme(cx.app());

  auto root = div()
                  .id("root")
                  .key_context("Shell")
                  .track_focus(focus)
                  .relative()
                  .size_full()
                  .flex_col()
                  .bg(t.color(palette::kBaseSurface))
                  .text_size(kRootTextSize)
                  .text_color(t.color(palette::kStrongText));
  root =
      add_window_listeners(add_adding_handlers(add_action_handlers(std::move(root), cx), cx), cx);

  const overlays::PreviewOverlayFrame preview_view = preview_overlay_frame(cx);
  media::PreviewBody body_drawn =
      media::render_preview_body(media, preview_body_frame(*this, window, cx),
                                 preview_overlay(*this, preview_view, cx.app()), window, cx.app());
  if (body_drawn.wants_frame) wants_frame = true;
  auto card = div()
                  .id("content")
                  .size_full()
                  .flex_col()
                  .overflow_hidden()
                  .rounded(kContentRadius)
                  .border(1)
                  .border_color(t.color(palette::kFaintInk))
                  .bg(t.color(palette::kSurface))
                  .relative()
                  .child(div().id("body").flex_1().min_h(0).w_full().flex_col().child(
                      std::move(body_drawn.element)))
                  .child(kit::size_probe(content_size).absolute().inset(0));
  if (selection.size() >= 2 && !media.preview) card.child(render_bulk_bar(t, cx));
  card.child(views::render_drop_target(route, *library(cx.app()), dragging, t));
  if (auto notice = shown_notice(cx.app())) card.child(render_notice(*notice, t, cx));

  // The sidebar slides its width; it stays in the tree at width 0 while hidden. Made after the
  // body: a start's first frame builds the body while the sidebar's first count ends.
  const float sidebar_v = slide_value(sidebar.sidebar_slide, kSidebarSlideMs, window);
  auto sidebar = div()
                     .id("sidebar-slide")
                     .h_full()
                     .flex_none()
                     .overflow_hidden()
                     .w(kSidebarWidth * sidebar_v)
                     .child(render_sidebar(window, cx));

  auto row = div()
                 .id("workspace")
                 .flex_1()
                 .min_h(0)
                 .w_full()
                 .flex_row()
                 .child(std::move(sidebar))
                 .child(div().flex_1().h_full().min_w(0).p(kContentInset).child(std::move(card)));

  const bool info_drawn =
      info.info_visible || (info.info_slide_end && *info.info_slide_end > window.frame_time());
  if (info_drawn) {
    const float info_v = slide_value(info.info_slide, info::kInfoSlideMs, window);
    row.child(div()
                  .id("info-slide")
                  .h_full()
                  .flex_none()
                  .overflow_hidden()
                  .w(kInfoWidth * info_v)
                  .child(info::render_info_panel(info, info_frame(cx), window)));
  }

  root.child(render_header(t, window, cx)).child(std::move(row));
  root.child(render_overlay(window, cx));
  end_frame(window, cx.app());
  return root;
}

}  // namespace shell
