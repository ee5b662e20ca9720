/*
 * Opens windows through an App built for testing and checks how a panel differs from an ordinary
 * window: its flags, frame, focus, menu bar and transparency. The fixture opens an ordinary window
 * first and insists that it is active, so a panel test can tell whether the panel took the
 * activation away. Activation is read only after run_until_idle has let the pending window events
 * through. The last test does without the fixture and looks up screens by a point, in a faked list
 * first, then checks the system's own screens.
 */
#include <vector>

#include <gtest/gtest.h>
#include <QMainWindow>

#include "kit/app.h"
#include "kit/screen.h"

namespace kit {
namespace {

struct Blank {
  Element render(Window&, Context<Blank>&) { return div().size_full(); }
};

struct Marked {
  Element render(Window&, Context<Marked>&) {
    return div().size_full().child(div().size(10).bg(white()));
  }
};

class PanelTest : public ::testing::Test {
 protected:
  // The checks that main_ keeps or loses the activation mean nothing unless it has it to begin
  // with, hence the assertion here.
  void SetUp() override {
    app_.set_menus({{"File", {MenuItem::separator()}}});
    main_ = &open<Blank>(WindowOptions{});
    app_.run_until_idle();
    ASSERT_TRUE(main_->is_active());
  }
  // V is made with V{}, so a view used here needs no constructor arguments.
  template <class V>
  Window& open(const WindowOptions& options) {
    return app_.open_window(options, [](Window&, App& app) {
      return app.new_entity<V>([](Context<V>&) { return V{}; });
    });
  }
  // With focus off, main_ can stay active while a panel opens. The size and position are the
  // numbers the frame check expects back.
  static WindowOptions panel_options() {
    WindowOptions o;
    o.kind = WindowKind::Panel;
    o.size = {316, 400};
    o.position = Point{100, 120};
    o.focus = false;
    o.transparent = true;
    return o;
  }

  App app_{AppOptions::for_testing()};
  Window* main_ = nullptr;
};

TEST_F(PanelTest, PanelOpensFloatingWhereAskedWithoutTakingTheFocus) {
  Window& panel = open<Marked>(panel_options());
  app_.run_until_idle();

  EXPECT_EQ(panel.kind(), WindowKind::Panel);
  Qt::WindowFlags flags = panel.qt_window()->windowFlags();
  for (Qt::WindowType f :
       {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::NoDropShadowWindowHint}) {
    EXPECT_TRUE(flags.testFlag(f)) << f;
  }
  EXPECT_FALSE(main_->qt_window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(panel.frame(), bounds(100, 120, 316, 400));
  EXPECT_TRUE(panel.is_visible());

  EXPECT_TRUE(main_->is_active());
  EXPECT_FALSE(panel.is_active());
  EXPECT_EQ(app_.active_window(), main_);

  EXPECT_EQ(panel.qt_window()->menuWidget(), nullptr) << "panels have no menu bar";
  EXPECT_NE(main_->qt_window()->menuWidget(), nullptr);

  // Marked paints a white square of 10 by 10 in the top left corner: (5, 5) lies in it, while
  // nothing paints at (100, 100).
  QImage frame = panel.draw_frame();
  EXPECT_EQ(frame.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(frame.pixelColor(100, 100).alpha(), 0) << "a transparent window starts clear";
}

TEST_F(PanelTest, ShowsHidesAndMovesOnRequest) {
  WindowOptions options = panel_options();
  options.show = false;
  Window& panel = open<Blank>(options);
  std::vector<bool> panel_seen, main_seen;
  auto s1 = panel.observe_activation([&](bool on, Window&, App&) { panel_seen.push_back(on); });
  auto s2 = main_->observe_activation([&](bool on, Window&, App&) { main_seen.push_back(on); });
  app_.run_until_idle();
  EXPECT_FALSE(panel.is_visible());

  // The frame is set while the panel is still hidden and must hold once it is shown.
  panel.set_frame(bounds(300, 40, 200, 100));
  panel.show(false);
  app_.run_until_idle();
  EXPECT_TRUE(panel.is_visible());
  EXPECT_EQ(panel.frame(), bounds(300, 40, 200, 100));
  EXPECT_EQ(panel.viewport_size(), (Size{200, 100}));
  EXPECT_TRUE(main_->is_active()) << "shown without focus";
  EXPECT_FALSE(panel.is_active());

  // Forgets what opening and the first show reported, so that exactly one change for each window
  // is left to expect.
  panel_seen.clear(), main_seen.clear();
  panel.show(true);
  app_.run_until_idle();
  EXPECT_TRUE(panel.is_active());
  EXPECT_FALSE(main_->is_active());
  EXPECT_EQ(panel_seen, std::vector<bool>{true});
  EXPECT_EQ(main_seen, std::vector<bool>{false});

  panel.hide();
  EXPECT_FALSE(panel.is_visible());
}

TEST(ScreenTest, ScreensAndThePointer) {
  App app(AppOptions::for_testing());
  TestPlatform& fake = *app.test_platform();
  // The added screen spans x from 1920 to 3200, so the pointer at 2000 is on it; its work area
  // leaves out the top 30 rows.
  fake.screen_list.push_back({"right", bounds(1920, 0, 1280, 800), bounds(1920, 30, 1280, 770), 2});
  fake.pointer = {2000, 400};
  auto screens = app.platform().screens();
  ASSERT_EQ(screens.size(), 2u);
  const Screen* under = screen_at(screens, app.platform().pointer_location());
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->name, "right");
  EXPECT_EQ(under->work_area, bounds(1920, 30, 1280, 770));
  EXPECT_EQ(screen_at(screens, {-5, 10}), nullptr);

  // The system's screens: each work area lies within its screen.
  auto real = qt_screens();
  ASSERT_FALSE(real.empty());
  for (const auto& s : real) {
    EXPECT_FALSE(s.frame.empty()) << s.name;
    // The intersection equals the work area only when no part of it sticks out of the screen.
    EXPECT_EQ(s.frame.intersect(s.work_area), s.work_area) << s.name;
    EXPECT_GT(s.scale_factor, 0);
  }
}

}  // namespace
}  // namespace kit
