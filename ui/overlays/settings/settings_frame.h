// What the settings sheet reads of the library window in one frame, besides the preferences and
// the intelligence entity it reads of the application: the window's frame record, the switch
// flipped last (its id and the window's flip count), the page's scroll handle, the API key's
// input, and the window's `SettingsSend` for what the user does. The window's Shell makes it
// (`Shell::settings_frame`); it lives no longer than the frame's drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kit/entity.h"
#include "kit/scroll.h"
#include "kit/text_input.h"
#include "ui/core/frame.h"
#include "ui/overlays/settings/settings_commands.h"

namespace overlays {

// The switch flipped last, and how many flips the window has seen.
using LastSwitch = std::optional<std::pair<std::string, uint64_t>>;

struct SettingsFrame {
  core::Frame frame;
  LastSwitch last_switch;
  kit::ScrollHandle scroll;
  kit::Entity<kit::TextInput> api_key_input;
  SettingsSend send;
};

}  // namespace overlays
