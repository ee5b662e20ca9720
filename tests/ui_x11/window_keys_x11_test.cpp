// The keys of a window with a menu bar on a real X server with openbox, around a global hot key
// whose last key is grabbed on the root window, so that the window sees only its modifiers.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "kit/element.h"
#include "kit/menu.h"
#include "kit/window.h"
#include "ui/desktop/hotkeys.h"
#include "x11_support.h"

namespace {

using x11_test::wait_until;

KIT_ACTION(MenuQuit, "x11test::MenuQuit");

// Writes down every key the window's content is given.
struct KeyLog {
  std::vector<std::string> keys;
  kit::Element render(kit::Window&, kit::Context<KeyLog>& cx) {
    return kit::div().size_full().on_key_down(cx.listener(
        [](KeyLog& self, const kit::KeyDownEvent& e, kit::Window&, kit::Context<KeyLog>&) {
          self.keys.push_back((e.keystroke.modifiers.control ? "ctrl-" : "") + e.keystroke.key);
        }));
  }
};

// Alt and Super pressed and released around the grabbed B look to Qt's menu bar like a tap of
// Alt asking for its keyboard navigation: it must not take the keys for it, or the window's
// keys go to the bar, unseen, until a click.
TEST(X11WindowKeys, TheModifiersOfAHotKeyLeaveTheKeysWithTheWindow) {
  kit::App app(kit::AppOptions::for_testing());
  app.set_menus({kit::Menu{"File", {kit::MenuItem::item("Quit", MenuQuit{})}}});
  kit::Entity<KeyLog> log;
  kit::WindowOptions options;
  options.size = {400, 300};
  kit::Window& window = app.open_window(options, [&](kit::Window&, kit::App& app) {
    log = app.new_entity<KeyLog>([](kit::Context<KeyLog>&) { return KeyLog{}; });
    return log;
  });
  ASSERT_TRUE(wait_until(app, [&] { return window.qt_window()->isActiveWindow(); }));
  ASSERT_TRUE(window.qt_window()->menuBar()->isVisible());

  constexpr uint32_t kId = 2;
  ASSERT_TRUE(
      desktop::register_hotkey(kId, desktop::kShelfKeys.key, desktop::kShelfKeys.modifiers));

  for (int round = 1; round <= 2; ++round) {
    log.update(app, [](KeyLog& l, auto&) { l.keys.clear(); });
    x11_test::xdotool(app, {"key", "alt+super+b", "ctrl+k"});
    ASSERT_TRUE(wait_until(app, [&] { return !log.read(app).keys.empty(); })) << round;
    EXPECT_EQ(log.read(app).keys, std::vector<std::string>{"ctrl-k"}) << round;
    EXPECT_EQ(QApplication::focusWidget(), window.qt_window()->centralWidget()) << round;
  }
  desktop::unregister_hotkey(kId);
}

}  // namespace
