#include <gtest/gtest.h>

#include "app/windows.h"
#include "ui/core/prefs.h"
#include "ui/desktop/hotkeys.h"
#include "x11_support.h"
// Xlib last: its macros (None, Status, Bool) clash with Qt and kit.
#include "foreign_client.h"

namespace {

using x11_test::wait_until;

TEST(X11Hotkeys, TheLauncherKeyDeliversItsIdAndATakenKeyIsReported) {
  kit::App app(kit::AppOptions::for_testing());
  ASSERT_TRUE(desktop::hotkeys_available());
  auto events = desktop::hotkey_events();
  ASSERT_TRUE(events);
  EXPECT_FALSE(desktop::hotkey_events());  // one handler per process
  auto got = std::make_shared<std::vector<uint32_t>>();
  app.spawn([rx = *events, got](kit::App&) mutable -> kit::Task {
       while (auto id = co_await rx.recv()) got->push_back(*id);
     })
      .detach();

  ASSERT_TRUE(
      desktop::register_hotkey(1, desktop::kLauncherKeys.key, desktop::kLauncherKeys.modifiers));
  ASSERT_TRUE(
      desktop::register_hotkey(1, desktop::kLauncherKeys.key, desktop::kLauncherKeys.modifiers));
  x11_test::xdotool(app, {"key", "super+shift+k"});
  ASSERT_TRUE(wait_until(app, [&] { return !got->empty(); }));
  EXPECT_EQ(*got, std::vector<uint32_t>{1});  // registered twice, delivered once

  // The key with Caps Lock on still counts; without Super it is an ordinary key.
  x11_test::xdotool(app, {"key", "Caps_Lock", "super+shift+k", "Caps_Lock"});
  ASSERT_TRUE(wait_until(app, [&] { return got->size() == 2; }));
  desktop::unregister_hotkey(1);
  x11_test::xdotool(app, {"key", "super+shift+k"});
  app.run_until_idle();

  // Another program holds the shelf's key.
  x11_test::ForeignClient other;
  ASSERT_TRUE(other.ok());
  other.grab_key(desktop::kShelfKeys.key, desktop::kShelfKeys.modifiers);
  x11_test::LogCatcher log("velloran::desktop");
  app.set_global(prefs::Prefs{});
  app::apply_hotkeys(app);
  EXPECT_EQ(core::taken_hotkeys(app), std::vector<uint32_t>{core::kShelfHotkey});
  // The log names the key as the Shortcuts page shows it.
  EXPECT_NE(log.text().find("hotkeys: Alt+Super+B is taken by another program"), std::string::npos)
      << log.text();
  auto ids = desktop::registered_hotkeys();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3}));
  for (uint32_t id : {1u, 2u, 3u}) desktop::unregister_hotkey(id);
  EXPECT_EQ(got->size(), 2u);
}

}  // namespace
