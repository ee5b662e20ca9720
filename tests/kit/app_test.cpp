/*
 * Runs whole App objects and checks what can be seen from outside: open windows, Qt menu texts,
 * dispatched actions, the reduced-motion flag, decoded pictures and globals kept by type. The App
 * objects use the testing options, and several tests open a window through open_root, whose Root
 * view counts the OpenSettings actions that reach it. Work that a step leaves queued is settled
 * with run_until_idle, so the order of drawing, running and checking matters in these tests.
 */
#include "kit/app.h"

#include <cstdlib>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace kit {
namespace {

KIT_ACTION(OpenSettings, "apptest::OpenSettings");
KIT_ACTION(NewWindow, "apptest::NewWindow");

struct Root {
  int settings = 0;
  Element render(Window&, Context<Root>& cx) {
    return div().size_full().on_action<OpenSettings>(
        cx.listener([](Root& r, const OpenSettings&, Window&, Context<Root>&) { ++r.settings; }));
  }
};

// Draws one frame before returning, so that render has run and the OpenSettings listener is in
// place when a test dispatches an action to the window.
Window& open_root(App& app) {
  WindowOptions options;
  options.size = {200, 100};
  Window& w = app.open_window(options, [](Window&, App& app) {
    return app.new_entity<Root>([](Context<Root>&) { return Root{}; });
  });
  w.draw_frame();
  return w;
}

TEST(App, ClosingAWindowDropsItsRootView) {
  App app(AppOptions::for_testing());
  Window& w = open_root(app);
  // A weak handle, because a strong one held by the test would itself keep the view alive and the
  // last check could not succeed.
  WeakEntity<Root> root = w.root<Root>()->downgrade();
  EXPECT_EQ(app.windows().size(), 1u);
  w.close();
  app.run_until_idle();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_FALSE(root.upgrade());
}

TEST(App, MenusShowKeystrokesAndDispatchToTheWindow) {
  App app(AppOptions::for_testing());
  int new_windows = 0;
  // NewWindow is handled by the app and OpenSettings by the Root view, so the two menu items cover
  // both places an action can end up.
  app.on_action<NewWindow>([&](const NewWindow&, App&) { ++new_windows; });
  app.bind_keys(
      {KeyBinding::must("ctrl-,", OpenSettings{}), KeyBinding::must("ctrl-n", NewWindow{})});
  app.set_menus({{"velloran",
                  {MenuItem::item("Settings…", OpenSettings{}), MenuItem::separator(),
                   MenuItem::item("Salt & Sand", NewWindow{})}}});
  Window& w = open_root(app);
  QMenuBar* bar = w.qt_window()->menuBar();
  ASSERT_EQ(bar->actions().size(), 1);
  QMenu* menu = bar->actions()[0]->menu();
  ASSERT_TRUE(menu);
  auto items = menu->actions();
  ASSERT_EQ(items.size(), 3);
  // Each label with its access key marked for Qt, and an "&" of its own doubled.
  EXPECT_EQ(bar->actions()[0]->text().toStdString(), "&velloran");
  // Qt shows the text after the tab as the item's shortcut. It comes from bind_keys, as the menu
  // item itself names only an action.
  EXPECT_EQ(items[0]->text().toStdString(), "&Settings…\tCtrl+,");
  EXPECT_TRUE(items[1]->isSeparator());
  // The first item already uses S, and here the mark falls on the a.
  EXPECT_EQ(items[2]->text().toStdString(), "S&alt && Sand\tCtrl+N");
  items[0]->trigger();
  items[2]->trigger();
  EXPECT_EQ(w.root<Root>()->read(app).settings, 1);
  EXPECT_EQ(new_windows, 1);

  // A bar turned off answers nothing, also once the menus are installed again.
  w.set_menus_enabled(false);
  app.set_menus({{"velloran", {MenuItem::item("Settings…", OpenSettings{})}}});
  EXPECT_FALSE(bar->isEnabled());
  // Looked up again through the bar, since set_menus may have replaced the actions that items
  // points to.
  bar->actions()[0]->menu()->actions()[0]->trigger();
  EXPECT_EQ(w.root<Root>()->read(app).settings, 1);
  w.set_menus_enabled(true);
  EXPECT_TRUE(bar->isEnabled());
  bar->actions()[0]->menu()->actions()[0]->trigger();
  EXPECT_EQ(w.root<Root>()->read(app).settings, 2);
}

TEST(App, StopAnimationsFromTheEnvironmentOrTheSetting) {
  setenv("KITTEST_REDUCE_MOTION", "1", 1);
  AppOptions options = AppOptions::for_testing();
  options.reduce_motion_env = "KITTEST_REDUCE_MOTION";
  {
    App app(options);
    EXPECT_TRUE(app.reduce_motion());
  }
  // The variable is still set, but the value 0 counts as off. It has to change before the second
  // App is built.
  setenv("KITTEST_REDUCE_MOTION", "0", 1);
  App app(options);
  EXPECT_FALSE(app.reduce_motion());
  Window& w = open_root(app);
  app.set_reduce_motion(true);
  EXPECT_TRUE(app.reduce_motion());
  EXPECT_TRUE(w.needs_frame()) << "windows redraw when the flag changes";
  unsetenv("KITTEST_REDUCE_MOTION");
}

TEST(App, PicturesDecodeInTheBackgroundAndCanBeEvicted) {
  App app(AppOptions::for_testing());
  QImage green(40, 20, QImage::Format_RGB32);
  green.fill(Qt::green);
  std::string path = std::string(VELLORAN_BUILD_DIR) + "/kit_test_picture.png";
  ASSERT_TRUE(green.save(QString::fromStdString(path)));
  std::string missing = std::string(VELLORAN_BUILD_DIR) + "/kit_test_missing.png";
  WindowOptions options;
  options.size = {100, 100};
  Window& w = app.open_window(options, [&](Window&, App& app) {
    struct Pictures {
      std::string a, b;
      Element render(Window&, Context<Pictures>&) {
        return div()
            .size_full()
            .bg(rgb(0x000000))
            .child(img(a).id("a").size(100, 50).object_fit(ObjectFit::Contain))
            .child(img(b).id("b").size(10));
      }
    };
    return app.new_entity<Pictures>([&](Context<Pictures>&) { return Pictures{path, missing}; });
  });
  w.draw_frame();
  // Drawing the frame is what asks for the pictures. The missing file counts as a decode too,
  // until its job has run and failed.
  EXPECT_EQ(app.images().decoding_count(), 2u);
  app.run_until_idle();
  EXPECT_TRUE(app.images().failed(missing));
  ASSERT_TRUE(app.images().get(path));
  // The earlier frame was drawn while both pictures were still decoding, so the colors need a new
  // one.
  QImage frame = w.draw_frame();
  // Contained: 100 x 50 holds the 2:1 picture exactly; it is green, the rest black.
  EXPECT_EQ(frame.pixelColor(50, 25), QColor(Qt::green));
  EXPECT_EQ(frame.pixelColor(50, 75), QColor(Qt::black));
  app.images().evict(path);
  EXPECT_FALSE(app.images().get(path));
  // One decode is under way again without another frame being drawn, and running it brings the
  // evicted picture back.
  EXPECT_EQ(app.images().decoding_count(), 1u);
  app.run_until_idle();
  EXPECT_TRUE(app.images().get(path));
}

struct NeverSetGlobal {
  int value = 0;
};

TEST(AppDeathTest, ReadingAGlobalThatWasNeverSetNamesItsType) {
  // In this style the child process starts the test binary afresh and runs this test up to the
  // death statement, instead of going on from a plain fork, which is unreliable once threads
  // exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  App app(AppOptions::for_testing());
  EXPECT_FALSE(app.has_global<NeverSetGlobal>());
  // The pattern is searched for in the child's error output. The .* leaves room for the unnamed
  // namespace between kit:: and the type.
  EXPECT_DEATH(app.global<NeverSetGlobal>(), "kit::.*NeverSetGlobal");
  EXPECT_DEATH(app.update_global<NeverSetGlobal>([](NeverSetGlobal& g, App&) { g.value = 1; }),
               "NeverSetGlobal");
}

}  // namespace
}  // namespace kit
