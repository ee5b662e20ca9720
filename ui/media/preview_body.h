// The content card's body around the preview: the workspace, the preview, or both under the
// open or close transition with its flying picture. Rebuilt every frame.
#pragma once

#include "kit/element.h"
#include "ui/shell/shell.h"

namespace media {

using Cx = shell::Shell::Cx;

// The content card's body: the workspace or the preview, and the transition between them.
kit::Element render_preview_body(shell::Shell& shell, kit::Window& window, Cx& cx);

}  // namespace media
