/*
 * Checks window centring: opens a 300 by 200 window, moves it into two areas in turn and compares
 * the middle of Qt's outer frame with the middle of each area.
 */
#include <gtest/gtest.h>
#include <QMainWindow>

#include "kit/app.h"

namespace kit {
namespace {

struct PlacedBlank {
  Element render(Window&, Context<PlacedBlank>&) { return div().size_full(); }
};

// The whole window, title bar and borders included, is centred; its size stays.
TEST(WindowPlace, CentreInPutsTheOuterFrameInTheMiddleOfTheArea) {
  App app(AppOptions::for_testing());
  WindowOptions options;
  options.size = {300, 200};
  Window& w = app.open_window(options, [](Window&, App& app) {
    return app.new_entity<PlacedBlank>([](Context<PlacedBlank>&) { return PlacedBlank{}; });
  });
  w.show(true);
  app.run_until_idle();
  // The second area has a negative origin: its middle is x = -400 + 400 / 2 = -200, y = 30 + 600 /
  // 2 = 330.
  const Bounds areas[] = {bounds(0, 0, 1000, 800), bounds(-400, 30, 400, 600)};
  for (const Bounds& area : areas) {
    w.centre_in(area);
    const QRect outer = w.qt_window()->frameGeometry();
    EXPECT_NEAR(outer.x() + outer.width() / 2.0, area.origin.x + area.size.width / 2, 1.0);
    EXPECT_NEAR(outer.y() + outer.height() / 2.0, area.origin.y + area.size.height / 2, 1.0);
    EXPECT_EQ(w.frame().size, (Size{300, 200}));
  }
}

}  // namespace
}  // namespace kit
