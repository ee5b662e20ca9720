// The start of the preview's open and close transitions: where the flying picture sets out from
// (the item's tile, else the stage zoomed in) and what a transition still running hands over.
#pragma once

#include <optional>
#include <string>

#include "kit/app.h"
#include "ui/media/preview_fx.h"

namespace shell {
class Shell;
}

namespace media {

// The open or close transition of item `id` starting now; none when the item is gone.
std::optional<preview_fx::PreviewFx> begin_preview_morph(shell::Shell& shell, bool closing,
                                                         const std::string& id, kit::App& app);

}  // namespace media
