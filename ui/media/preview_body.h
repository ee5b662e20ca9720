// The content card's body around the preview: the workspace, the preview, or both under the
// open or close transition with its flying picture. Rebuilt every frame.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/media/preview_state.h"
#include "ui/shell/shell.h"

namespace media {

using Cx = shell::Shell::Cx;

// The preview overlay's pieces the body draws. The overlay comes later in the order of the ui/
// areas (it carries the item toolbar), so the Shell hands them in.
struct PreviewOverlay {
  // The preview overlay of `item` in a body of `width` × `height` during `transition`; a video
  // plays only where the window is given.
  std::function<kit::Element(const records::ItemPtr& item, const PreviewTransition& transition,
                             float width, float height, kit::Window* window)>
      stage;
  // The card that stands for a note, or an item without a thumbnail, `scale` times its size.
  std::function<kit::Element(const records::Item& item, const theme::Theme& theme, float width,
                             float scale)>
      card;
  // The corner buttons and the dock over the preview of the item at `index` of `count`;
  // `strip` while the strip moves.
  std::function<std::pair<kit::Element, kit::Element>(
      const records::ItemPtr& item, size_t index, size_t count,
      const std::optional<StripInfo>& strip, const theme::Theme& theme, float opacity)>
      chrome;
};

// The content card's body: the workspace or the preview, and the transition between them.
kit::Element render_preview_body(shell::Shell& shell, kit::Window& window,
                                 const PreviewOverlay& overlay, Cx& cx);

}  // namespace media
