// The keys of a window with a menu bar on a real X server with openbox: around a global hot key
// whose last key is grabbed on the root window, so that the window sees only its modifiers,
// while a menu of the bar is open and holds the keyboard and once it is closed, and the menus
// opened from the keyboard.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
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
KIT_ACTION(MenuNext, "x11test::MenuNext");

// Writes down every key the window's content is given, and its presses of the left button
// ("click").
struct KeyLog {
  std::vector<std::string> keys;
  kit::Element render(kit::Window&, kit::Context<KeyLog>& cx) {
    return kit::div()
        .size_full()
        .on_key_down(cx.listener(
            [](KeyLog& self, const kit::KeyDownEvent& e, kit::Window&, kit::Context<KeyLog>&) {
              self.keys.push_back((e.keystroke.modifiers.control ? "ctrl-" : "") + e.keystroke.key);
            }))
        .on_mouse_down(kit::MouseButton::Left,
                       cx.listener([](KeyLog& self, const kit::MouseDownEvent&, kit::Window&,
                                      kit::Context<KeyLog>&) { self.keys.push_back("click"); }));
  }
};

// A window whose root logs the keys it gets into `log`.
kit::Window& open_logging_window(kit::App& app, kit::Entity<KeyLog>& log) {
  kit::WindowOptions options;
  options.size = {400, 300};
  return app.open_window(options, [&log](kit::Window&, kit::App& app) {
    log = app.new_entity<KeyLog>([](kit::Context<KeyLog>&) { return KeyLog{}; });
    return log;
  });
}

// The centre of the title of the bar's menu at `index`, on the screen.
QPoint title_point(QMenuBar* bar, int index) {
  return bar->mapToGlobal(bar->actionGeometry(bar->actions().at(index)).center());
}

// Alt and Super pressed and released around the grabbed B look to Qt's menu bar like a tap of
// Alt asking for its keyboard navigation: it must not take the keys for it, or the window's
// keys go to the bar, unseen, until a click.
TEST(X11WindowKeys, TheModifiersOfAHotKeyLeaveTheKeysWithTheWindow) {
  kit::App app(kit::AppOptions::for_testing());
  app.set_menus({kit::Menu{"File", {kit::MenuItem::item("Quit", MenuQuit{})}}});
  kit::Entity<KeyLog> log;
  kit::Window& window = open_logging_window(app, log);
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

// An open menu holds the keyboard. A key written beside an item of any of the bar's menus, with
// Ctrl, Alt or Super, chooses that item all the same and closes the menu, as the key does in the
// window: Ctrl+Q with the File menu open. A plain key stays the menu's own (X is no item's
// access key there: it does nothing).
TEST(X11WindowKeys, AnItemsKeyChoosesItWhileAMenuIsOpen) {
  kit::App app(kit::AppOptions::for_testing());
  app.bind_keys(
      {kit::KeyBinding::must("ctrl-q", MenuQuit{}), kit::KeyBinding::must("x", MenuNext{})});
  std::vector<std::string> chosen;
  app.on_action<MenuQuit>([&](const MenuQuit&, kit::App&) { chosen.push_back("quit"); });
  app.on_action<MenuNext>([&](const MenuNext&, kit::App&) { chosen.push_back("next"); });
  app.set_menus({kit::Menu{"App", {kit::MenuItem::item("Quit", MenuQuit{})}},
                 kit::Menu{"File", {kit::MenuItem::item("Next", MenuNext{})}}});
  kit::Entity<KeyLog> log;
  kit::Window& window = open_logging_window(app, log);
  ASSERT_TRUE(wait_until(app, [&] { return window.qt_window()->isActiveWindow(); }));

  const QPoint file = title_point(window.qt_window()->menuBar(), 1);
  x11_test::xdotool(
      app, {"mousemove", QString::number(file.x()), QString::number(file.y()), "click", "1"});
  ASSERT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() != nullptr; }));
  x11_test::xdotool(app, {"key", "x", "ctrl+q"});
  EXPECT_TRUE(wait_until(app, [&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<std::string>{"quit"});
  EXPECT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() == nullptr; }));
  EXPECT_TRUE(log.read(app).keys.empty());
}

// A menu opened with a click and closed with Escape leaves the keyboard with the window at once:
// the next key is the window's, and so is the next click.
TEST(X11WindowKeys, EscapeClosesAMenuAndTheWindowHasTheKeysAtOnce) {
  kit::App app(kit::AppOptions::for_testing());
  app.set_menus({kit::Menu{"File", {kit::MenuItem::item("Quit", MenuQuit{})}},
                 kit::Menu{"Edit", {kit::MenuItem::item("Next", MenuNext{})}}});
  kit::Entity<KeyLog> log;
  kit::Window& window = open_logging_window(app, log);
  ASSERT_TRUE(wait_until(app, [&] { return window.qt_window()->isActiveWindow(); }));
  QMenuBar* bar = window.qt_window()->menuBar();
  const QPoint inside = window.qt_window()->centralWidget()->mapToGlobal(QPoint(200, 150));

  for (int menu = 0; menu < 2; ++menu) {
    SCOPED_TRACE(menu);
    log.update(app, [](KeyLog& l, auto&) { l.keys.clear(); });
    const QPoint title = title_point(bar, menu);
    x11_test::xdotool(
        app, {"mousemove", QString::number(title.x()), QString::number(title.y()), "click", "1"});
    ASSERT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() != nullptr; }));
    x11_test::xdotool(app, {"key", "Escape"});
    ASSERT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() == nullptr; }));
    x11_test::xdotool(app, {"key", "ctrl+k"});
    EXPECT_TRUE(wait_until(app, [&] { return !log.read(app).keys.empty(); }));
    EXPECT_EQ(QApplication::focusWidget(), window.qt_window()->centralWidget());
    x11_test::xdotool(
        app, {"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    EXPECT_TRUE(wait_until(app, [&] { return log.read(app).keys.size() >= 2; }));
    EXPECT_EQ(log.read(app).keys, (std::vector<std::string>{"ctrl-k", "click"}));
  }
}

// Alt with a title's underlined letter opens that menu and F10 the first, as in other programs
// of the desktop; from either, Escape gives the keys back to the window at once. F10 chooses
// the first item, which Return then picks; in an open menu an item's letter picks it.
TEST(X11WindowKeys, AltWithATitlesLetterOrF10OpensTheMenus) {
  kit::App app(kit::AppOptions::for_testing());
  std::vector<std::string> chosen;
  app.on_action<MenuQuit>([&](const MenuQuit&, kit::App&) { chosen.push_back("quit"); });
  app.on_action<MenuNext>([&](const MenuNext&, kit::App&) { chosen.push_back("next"); });
  app.set_menus({kit::Menu{"File",
                           {kit::MenuItem::item("Quit", MenuQuit{}),
                            kit::MenuItem::item("Next", MenuNext{})}},
                 kit::Menu{"Edit", {kit::MenuItem::item("Next", MenuNext{})}}});
  kit::Entity<KeyLog> log;
  kit::Window& window = open_logging_window(app, log);
  ASSERT_TRUE(wait_until(app, [&] { return window.qt_window()->isActiveWindow(); }));
  QMenuBar* bar = window.qt_window()->menuBar();
  QMenu* file = bar->actions().at(0)->menu();
  QMenu* edit = bar->actions().at(1)->menu();

  const std::pair<const char*, QMenu*> openings[] = {
      {"alt+f", file}, {"alt+e", edit}, {"F10", file}};
  for (const auto& [keys, menu] : openings) {
    SCOPED_TRACE(keys);
    log.update(app, [](KeyLog& l, auto&) { l.keys.clear(); });
    x11_test::xdotool(app, {"key", keys});
    ASSERT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() == menu; }));
    x11_test::xdotool(app, {"key", "Escape"});
    ASSERT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() == nullptr; }));
    x11_test::xdotool(app, {"key", "ctrl+k"});
    EXPECT_TRUE(wait_until(app, [&] { return !log.read(app).keys.empty(); }));
    EXPECT_EQ(log.read(app).keys, std::vector<std::string>{"ctrl-k"});
    EXPECT_EQ(QApplication::focusWidget(), window.qt_window()->centralWidget());
  }

  x11_test::xdotool(app, {"key", "F10"});
  ASSERT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() == file; }));
  x11_test::xdotool(app, {"key", "Return"});
  EXPECT_TRUE(wait_until(app, [&] { return chosen.size() == 1; }));
  x11_test::xdotool(app, {"key", "alt+e"});
  ASSERT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() == edit; }));
  x11_test::xdotool(app, {"key", "n"});
  EXPECT_TRUE(wait_until(app, [&] { return chosen.size() == 2; }));
  EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "next"}));
  EXPECT_TRUE(wait_until(app, [&] { return QApplication::activePopupWidget() == nullptr; }));
}

}  // namespace
