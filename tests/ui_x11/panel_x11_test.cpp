/*
 * Shows a passive panel beside an active main window on an X server without a compositor, and
 * follows it from hidden to shown, focused and hidden again. The panel's rounded shape must then
 * come from a window mask, and the focus must stay with the main window until take_focus is
 * called. Showing, focusing and hiding take effect in later turns of the event loop, so the test
 * waits after each.
 */
#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#include <gtest/gtest.h>

#include "ui/desktop/panel.h"
#include "ui/desktop/window_traits.h"
#include "ui/desktop/x11.h"
#include "x11_support.h"

namespace {

using x11_test::wait_until;

struct Blank {
  kit::Element render(kit::Window&, kit::Context<Blank>&) { return kit::div().size_full(); }
};

TEST(X11Panel, WithoutACompositorAPassivePanelIsMaskedAndLeavesTheFocus) {
  kit::App app(kit::AppOptions::for_testing());
  auto open = [&](kit::WindowOptions options) -> kit::Window& {
    return app.open_window(options, [](kit::Window&, kit::App& app) {
      return app.new_entity<Blank>([](kit::Context<Blank>&) { return Blank{}; });
    });
  };
  kit::WindowOptions main_options;
  main_options.size = {300, 200};
  // The main window must be active first, or the later check that it kept the focus would prove
  // nothing.
  kit::Window& main = open(main_options);
  ASSERT_TRUE(wait_until(app, [&] { return main.qt_window()->isActiveWindow(); }));

  kit::WindowOptions panel_options;
  panel_options.kind = kit::WindowKind::Panel;
  panel_options.size = {200, 120};
  panel_options.focus = false;
  // The window starts hidden, so that the panel's own show() is what makes it visible.
  panel_options.show = false;
  panel_options.transparent = true;
  kit::Window& window = open(panel_options);

  EXPECT_FALSE(desktop::compositing());  // Xvfb with openbox composites nothing
  EXPECT_FALSE(desktop::panels_translucent());
  auto panel = desktop::Panel::of(window, 14);
  ASSERT_TRUE(panel);
  panel->show(kit::bounds(500, 400, 200, 120), false);
  EXPECT_FALSE(window.is_visible());  // deferred to a later turn
  ASSERT_TRUE(wait_until(app, [&] { return window.is_visible(); }));
  EXPECT_EQ(window.frame(), kit::bounds(500, 400, 200, 120));
  const QRegion mask = window.qt_window()->mask();
  EXPECT_FALSE(mask.isEmpty());
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));  // a cut corner
  // The middle of the 200 × 120 window, which the mask must leave in place.
  EXPECT_TRUE(mask.contains(QPoint(100, 60)));
  // True although the main window has the focus; it turns false below once the panel itself is
  // active.
  EXPECT_TRUE(desktop::reports_key(window));
  // Lets a pending activation arrive, so that a panel that took the focus would be noticed here.
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.qt_window()->isActiveWindow());

  panel->take_focus();
  ASSERT_TRUE(wait_until(app, [&] { return window.qt_window()->isActiveWindow(); }));
  EXPECT_FALSE(desktop::reports_key(window));

  panel->hide();
  ASSERT_TRUE(wait_until(app, [&] { return !window.is_visible(); }));
  EXPECT_FALSE(desktop::high_frame_rate(window));
}

}  // namespace
