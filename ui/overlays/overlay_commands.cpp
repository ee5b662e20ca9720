// The overlay slot's click listeners that send a command made when the overlay is drawn.
#include "ui/overlays/overlay_commands.h"

#include <utility>

namespace overlays {

kit::Handler<kit::ClickEvent> click_sends(const Send& send, Command command) {
  return [send, command = std::move(command)](const kit::ClickEvent&, kit::Window& window,
                                              kit::App& app) { send(command, window, app); };
}

}  // namespace overlays
