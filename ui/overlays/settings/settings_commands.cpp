// The settings sheet's click listeners that send a command made when the sheet is drawn.
#include "ui/overlays/settings/settings_commands.h"

#include <utility>

namespace overlays {

kit::Handler<kit::ClickEvent> settings_click(const SettingsSend& send, SettingsCommand command) {
  return [send, command = std::move(command)](const kit::ClickEvent&, kit::Window& window,
                                              kit::App& app) { send(command, window, app); };
}

}  // namespace overlays
