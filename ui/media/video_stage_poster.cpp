// The video stage while playback is not wired into the preview: a video shows its poster
// picture, fitted into the stage, or nothing (the preview then draws the item as it would a
// picture or a card).
#include "kit/app.h"
#include "ui/media/preview_geometry.h"
#include "ui/media/video_media.h"
#include "ui/shell/shell.h"

namespace shell {

std::optional<kit::Element> Shell::render_video_stage(
    const model::ItemPtr& item, kit::Hsla backdrop,
    kit::Cell<std::optional<kit::Size>> picture_size, const std::optional<std::string>& poster,
    Cx&, float width, float height) {
  if (!playback::video_media(*item) || !poster || !picture_size.get()) return std::nullopt;
  const kit::Size size = *picture_size.get();
  const kit::Size fitted =
      preview_geometry::fit_pixels(size.width, size.height, kit::Size{width, height});
  return kit::div()
      .id("video-stage")
      .flex_none()
      .size(fitted.width, fitted.height)
      .bg(backdrop)
      .child(kit::img(*poster).size_full());
}

}  // namespace shell
