// The settings sheet's side of the window: the record the sheet is drawn from
// (`overlays::SettingsFrame`, with the `SettingsSend` its listeners use), the sheet in its layer
// over the scrim, and the commands it sends, carried out with the window's state.
#include <string>
#include <type_traits>
#include <variant>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/settings/intelligence_handlers.h"
#include "ui/overlays/settings/settings_handlers.h"
#include "ui/overlays/settings/settings_sheet.h"
#include "ui/shell/shell.h"
#include "ui/widgets/themed_inputs.h"

namespace shell {

// The record is put together afresh on each call. Its `send` leads back into `carry_out`, so a
// listener in the sheet hands over a command and the window's state changes there.
overlays::SettingsFrame Shell::settings_frame(Cx& cx) const {
  return overlays::SettingsFrame{
      .frame = frame(cx.app()),
      .last_switch = last_switch,
      .scroll = scroll_handles.settings,
      .api_key_input = overlays.api_key_input,
      .send = cx.listener([](Shell& self, const overlays::SettingsCommand& command,
                             kit::Window& window, Cx& cx) { self.carry_out(command, window, cx); }),
  };
}

kit::Element Shell::render_settings(overlays::SettingsPage page, kit::Window& window, Cx& cx) {
  overlays::note_settings_page(page, intel_page_seen, window, cx.app());
  const overlays::SettingsFrame record = settings_frame(cx);
  return overlays::sheet_layer(
      "settings-overlay", record.frame, "settings-scrim",
      overlays::settings_sheet(record, page, window.viewport_size(), cx.app()),
      overlays::kSettingsIn, overlay_send(cx));
}

void Shell::carry_out(const overlays::SettingsCommand& command, kit::Window& window, Cx& cx) {
  // `c` arrives as a const reference, so `C` strips that off first; without the decay none of the
  // `is_same_v` tests would match.
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, overlays::CloseSettings>) {
          close_overlay(window, cx);
        } else if constexpr (std::is_same_v<C, overlays::ShowSettingsPage>) {
          overlays::open_settings_page(overlays, c.page);
          cx.notify();
        } else if constexpr (std::is_same_v<C, overlays::PickAppearance>) {
          // The command names the appearance wanted while the toggle moves to the other one, so
          // picking the appearance already in use has to stop here or it would switch away from
          // it.
          if (overlays::appearance_differs(c.dark, widgets::current_theme(cx.app())))
            toggle_appearance(cx);
        } else if constexpr (std::is_same_v<C, overlays::FlipSwitch>) {
          // `field` is a pointer to a member of `Prefs`, which lets one case serve different
          // switches. The closure flips the value it finds in the prefs it is given, not one
          // remembered from when the sheet was drawn.
          const auto field = c.field;
          overlays::flip_switch(
              last_switch, c.id, [field](prefs::Prefs& p) { p.*field = !(p.*field); }, cx.app());
          cx.notify();
        } else if constexpr (std::is_same_v<C, overlays::SaveApiKey>) {
          // The callback holds the window weakly, so a save under way does not keep a closed
          // window alive. It reaches the input through `self` when the outcome arrives.
          overlays::save_api_key(
              overlays.api_key_input, cx.app(),
              [weak = cx.weak_entity()](const util::Status& outcome, kit::App& app) {
                weak.update(app, [&](Shell& self, Cx& cx) {
                  self.toast(overlays::settle_saved_key(outcome, self.overlays.api_key_input,
                                                        cx.app()),
                             false, cx);
                });
              });
        } else if constexpr (std::is_same_v<C, overlays::ImportOrlith>) {
          prompt_import_orlith(window, cx);
        } else {
          // A command type added to the variant without a branch of its own lands here and stops
          // the build, instead of opening the shortcuts.
          static_assert(std::is_same_v<C, overlays::ShowShortcuts>,
                        "a settings command with no case");
          show_shortcuts(cx);
        }
      },
      command);
}

}  // namespace shell
