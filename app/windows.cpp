/*
 * Connects the launcher, rail and shelf panels to the desktop's hotkeys and status menu.
 * start_system puts the panels into the application's globals, then starts one loop per event
 * source; the loops pass events to handle_hotkey and handle_status_choice, which look the panels
 * up again. The library model must already be a global by then. Preference changes come back
 * through watch_prefs, which repeats just the affected registration. start_demo builds the same
 * panels without touching the desktop and opens one of them.
 */
#include "app/windows.h"

#include <cstdlib>
#include <memory>

#include "app/quit.h"
#include "ui/capture/launcher.h"
#include "ui/core/app_prefs.h"
#include "ui/core/channel.h"
#include "ui/desktop/autostart.h"
#include "ui/desktop/hotkeys.h"
#include "ui/desktop/screens.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_demo.h"

namespace app {

namespace {

// The id ties a key together: it is registered with it, arrives in the hotkey events and is listed
// in TakenHotkeys when registration fails.
struct HotkeyKey {
  uint32_t id;
  uint32_t key_code;
  uint32_t modifiers;
};
constexpr HotkeyKey kLauncherKey{core::kLauncherHotkey, desktop::kLauncherKeys.key,
                                 desktop::kLauncherKeys.modifiers};
constexpr HotkeyKey kShelfKey{core::kShelfHotkey, desktop::kShelfKeys.key,
                              desktop::kShelfKeys.modifiers};
constexpr HotkeyKey kPinShelfKey{core::kPinShelfHotkey, desktop::kPinShelfKeys.key,
                                 desktop::kPinShelfKeys.modifiers};

bool register_key(const HotkeyKey& key) {
  return desktop::register_hotkey(key.id, key.key_code, key.modifiers);
}

// Without a ShelfHandle, as when ShelfController::start gave none, the key does nothing.
void toggle_shelf(kit::App& app) {
  auto* handle = app.try_global<ShelfHandle>();
  if (!handle) return;
  handle->controller.update(app, [](shelf::ShelfController& shelf, auto& cx) {
    if (shelf.shown()) {
      shelf.hide(cx);
    } else {
      shelf.show(true, cx);
    }
  });
}

// Flips the stored preference and shows a hidden shelf, but never hides one: two presses restore
// the pin and leave the shelf on screen.
void pin_shelf(kit::App& app) {
  auto* handle = app.try_global<ShelfHandle>();
  if (!handle) return;
  core::AppPrefs host(app);
  prefs::update_prefs(host, [](prefs::Prefs& p) { p.shelfPinned = !p.shelfPinned; });
  handle->controller.update(app, [](shelf::ShelfController& shelf, auto& cx) {
    if (!shelf.shown()) shelf.show(false, cx);
  });
}

// Handles events one at a time in the order received, until recv yields nothing. The task is
// detached because nobody waits for it.
void spawn_hotkey_loop(channel::Receiver<uint32_t> events, kit::App& app) {
  app.spawn([events](kit::App& app) mutable -> kit::Task {
       while (auto id = co_await events.recv()) handle_hotkey(*id, app);
     })
      .detach();
}

void spawn_status_menu_loop(channel::Receiver<desktop::StatusChoice> events, kit::App& app) {
  app.spawn([events](kit::App& app) mutable -> kit::Task {
       while (auto choice = co_await events.recv()) handle_status_choice(*choice, app);
     })
      .detach();
}

void show_rail_demo(const std::string& argument, kit::App& app, std::optional<kit::Point> centre) {
  auto* handle = app.try_global<RailHandle>();
  if (!handle || !centre) return;
  handle->controller.update(app,
                            [&](rail::RailController& rail, auto& cx) { rail.show(*centre, cx); });
  const auto slot = parse_slot(argument);
  if (!slot) return;
  auto view = handle->controller.read(app).view;
  view.update(app, [&](rail::RailView& v, kit::Context<rail::RailView>& cx) {
    // Guards the unsigned subtraction, which would wrap with no slots. Slots count from 0 and a
    // number too high lands on the last: with 5 slots, "9" aims at slot 4.
    const size_t last = v.slot_count() == 0 ? 0 : v.slot_count() - 1;
    const size_t i = static_cast<size_t>(std::min<uint64_t>(*slot, last));
    const kit::Point at = rail::slot_center(v.layout, i);
    v.aim(at.x, at.y, cx);
  });
}

}  // namespace

void start_system(kit::App& app, bool register_system) {
  app.set_global(launcher::LauncherPanel{});
  const auto model = app.global<model::LibraryHandle>().model;
  if (auto rail = rail::RailController::start(model, app)) app.set_global(RailHandle{*rail});
  if (auto shelf = shelf::ShelfController::start(model, app)) app.set_global(ShelfHandle{*shelf});
  // A demo run stops here: the panels exist, but hotkeys, status item and launch at login stay as
  // they are.
  if (!register_system) return;

  if (auto events = desktop::hotkey_events()) spawn_hotkey_loop(std::move(*events), app);
  apply_hotkeys(app);
  spawn_status_menu_loop(desktop::status_item_events(), app);
  apply_status_item(app);
  // Taken after both apply calls, as the state later changes are compared with. It is shared
  // because the observer outlives this function and updates the same copy on each call.
  auto kept = std::make_shared<prefs::Prefs>(prefs::Prefs::get(core::AppPrefs(app)));
  app.observe_global<prefs::Prefs>([kept](kit::App& app) { watch_prefs(*kept, app); }).detach();
}

// Runs at start and again when either preference changes, going through all the keys each time.
// register_hotkey is therefore called again for a key that is already held, and a false from it
// would list that key as taken.
void apply_hotkeys(kit::App& app) {
  const prefs::Prefs current = prefs::Prefs::get(core::AppPrefs(app));
  std::vector<uint32_t> taken;
  if (current.launcherHotkey) {
    if (!register_key(kLauncherKey)) taken.push_back(core::kLauncherHotkey);
  } else {
    desktop::unregister_hotkey(core::kLauncherHotkey);
  }
  // Both shelf keys follow shelfEnabled; the pin key has no preference of its own.
  for (const HotkeyKey& key : {kShelfKey, kPinShelfKey}) {
    if (!current.shelfEnabled) {
      desktop::unregister_hotkey(key.id);
    } else if (!register_key(key)) {
      taken.push_back(key.id);
    }
  }
  // Set even when empty, so that entries from an earlier pass disappear.
  app.set_global(core::TakenHotkeys{std::move(taken)});
}

void apply_status_item(kit::App& app) {
  const prefs::Prefs current = prefs::Prefs::get(core::AppPrefs(app));
  desktop::show_status_item(current.menuBarIcon);
  desktop::apply_launch_at_login(current.launchAtLogin);
}

// Compares the preferences with the last ones seen and reapplies the group that differs. Other
// changes, such as shelfPinned, are merely recorded.
bool watch_prefs(prefs::Prefs& kept, kit::App& app) {
  const prefs::Prefs current = prefs::Prefs::get(core::AppPrefs(app));
  if (current.launcherHotkey != kept.launcherHotkey || current.shelfEnabled != kept.shelfEnabled) {
    apply_hotkeys(app);
  }
  if (current.menuBarIcon != kept.menuBarIcon || current.launchAtLogin != kept.launchAtLogin) {
    apply_status_item(app);
  }
  // Without this, one change would be applied again on every later notification.
  kept = current;
  return true;
}

void handle_hotkey(uint32_t id, kit::App& app) {
  switch (id) {
    case core::kLauncherHotkey:
      launcher::LauncherPanel::toggle(app);
      break;
    case core::kShelfHotkey:
      toggle_shelf(app);
      break;
    case core::kPinShelfHotkey:
      pin_shelf(app);
      break;
    default:
      break;
  }
}

// The numbers are the choices sent by the status menu. Any value other than 0 to 4 quits, so a new
// entry needs a case of its own.
void handle_status_choice(desktop::StatusChoice choice, kit::App& app) {
  switch (choice) {
    case 0:
      shell::show_library(app);
      break;
    case 1:
      launcher::LauncherPanel::toggle(app);
      break;
    case 2:
      toggle_shelf(app);
      break;
    case 3:
      app.global<model::LibraryHandle>().model.update(
          app, [](model::LibraryModel& m, model::ModelContext& cx) {
            m.capture_screenshot(std::nullopt, cx);
          });
      break;
    case 4: {
      // Settings open inside the library window, so that is shown first; if its root is no Shell,
      // the window is just refreshed.
      kit::Window& window = shell::show_library(app);
      if (auto shell = window.root<shell::Shell>()) {
        shell->update(app, [](shell::Shell& s, kit::Context<shell::Shell>& cx) {
          s.open_settings(overlays::SettingsPage::General, cx);
        });
      }
      window.refresh();
      break;
    }
    default:
      handle_quit(app);
      break;
  }
}

// Accepts decimal digits after at most one plus sign: "+3" gives 3, while "", "+", "-1" and "3a"
// give nothing.
std::optional<uint64_t> parse_slot(const std::string& text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap silently. With value
    // 1844674407370955161, a digit of 5 passes and gives exactly UINT64_MAX, while 6 lowers the
    // limit to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

void start_demo(const std::string& value, kit::App& app) {
  // The panel's argument ends where the next state word begins ("shelf:Inbox+light").
  const std::vector<std::string> pieces = shell::demo_states(value);
  const std::string first = pieces.empty() ? value : pieces.front();
  const size_t colon = first.find(':');
  // Splits at the first colon: "shelf:Inbox" gives "shelf" and "Inbox", and later colons stay in
  // the argument. Without a colon the whole piece is the word.
  const std::string word = first.substr(0, colon);
  const std::string argument = colon == std::string::npos ? "" : first.substr(colon + 1);
  // Other states, "light" for one, leave before any panel is created.
  if (word != "ring" && word != "shelf" && word != "panel") return;

  start_system(app, false);
  std::optional<kit::Point> centre;
  // With no screen reported the centre stays unset and the ring demo shows nothing; the shelf and
  // the launcher don't use it.
  if (const auto list = desktop::screens(); !list.empty()) centre = list.front().frame.center();

  if (word == "ring") {
    show_rail_demo(argument, app, centre);
  } else if (word == "shelf") {
    auto* handle = app.try_global<ShelfHandle>();
    if (!handle) return;
    handle->controller.update(app, [&](shelf::ShelfController& shelf, auto& cx) {
      shelf.show(false, cx);
      if (!argument.empty()) shelf.open_named(argument, cx);
    });
  } else {
    launcher::LauncherPanel::toggle(app);
    if (!argument.empty()) launcher::LauncherPanel::set_query(argument, app);
  }
}

}  // namespace app
