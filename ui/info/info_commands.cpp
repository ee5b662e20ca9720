// The info panel's click listeners that send a command made when the panel is drawn.
#include "ui/info/info_commands.h"

#include <utility>

namespace info {

kit::Handler<kit::ClickEvent> click_sends(const Send& send, Command command) {
  return [send, command = std::move(command)](const kit::ClickEvent&, kit::Window& window,
                                              kit::App& app) { send(command, window, app); };
}

}  // namespace info
