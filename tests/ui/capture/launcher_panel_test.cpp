/*
 * Tests where the launcher panel is placed, how it opens and closes, and what the library windows
 * show once a result is chosen. The first two tests check frame arithmetic on made-up rectangles;
 * the others drive a test app through LauncherPanel's static calls, with the panel's state held in
 * an app global. They put a LibraryHandle in the app before expecting a panel, because toggle
 * opens nothing without one. The panel's show is deferred, so run_until_idle comes before windows
 * are counted or measured.
 */
#include "ui/capture/launcher.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "../model/library_model_test_support.h"
#include "kit/window.h"
#include "ui/core/open_address.h"
#include "ui/core/theme.h"
#include "ui/desktop/stay_awake.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"

namespace {

using launcher::LauncherPanel;

// The frame is centred across the screen, (1920 - 696) / 2 = 612, and its top lies 18% down the
// second rectangle of the pair: 30 + 189 = 219 on the first screen.
TEST(LauncherPanelFrame, OnTheScreenUnderThePointer) {
  const std::vector<desktop::ScreenFrames> screens = {
      {kit::bounds(0, 0, 1920, 1080), kit::bounds(0, 30, 1920, 1050)},
      {kit::bounds(1920, 0, 1280, 1024), kit::bounds(1920, 0, 1280, 1000)},
  };
  struct Case {
    const char* what;
    kit::Point pointer;
    std::optional<kit::Bounds> frame;
  };
  // The frame is 56 taller than the card height passed in, here 198.
  const float h = 198 + 56;
  const std::vector<Case> cases = {
      {"first", {100, 100}, kit::bounds(612, 30 + 0.18f * 1050, 696, h)},
      {"second", {2500, 900}, kit::bounds(1920 + 292, 0.18f * 1000, 696, h)},
      {"shared edge: the first listed", {1920, 500}, kit::bounds(612, 30 + 0.18f * 1050, 696, h)},
      {"on no screen: the first", {-50, -50}, kit::bounds(612, 30 + 0.18f * 1050, 696, h)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(launcher::panel_frame(screens, c.pointer, 198), c.frame);
  }
  // With no screens there is no frame at all, unlike a pointer that lies outside every screen.
  EXPECT_FALSE(launcher::panel_frame({}, {0, 0}, 198));
}

// A card of 198.4 needs 254.4, too close to the present 254 to count as a change, so no frame
// comes back. A card of 340 gives 340 + 56 = 396, and going back to 198 restores the first frame;
// the origin stays put throughout.
TEST(LauncherPanelFrame, FittingKeepsTheTopEdge) {
  const kit::Bounds frame = kit::bounds(100, 200, 696, 254);
  EXPECT_FALSE(launcher::fitted_frame(frame, 198.4f));
  EXPECT_EQ(launcher::fitted_frame(frame, 340), kit::bounds(100, 200, 696, 396));
  EXPECT_EQ(launcher::fitted_frame(kit::bounds(100, 200, 696, 396), 198), frame);
}

// Sets every global the panel needs except the LibraryHandle, which each test adds itself, so that
// the case without a library can be tested too.
class LauncherPanelTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    open();
    app_.set_global(theme::Theme::dark());
    app_.set_global(LauncherPanel{});
    app_.set_global(shell::library_windows());
  }
  // Counts the windows whose root is a Shell, which leaves the launcher's own window out. It runs
  // pending work first, so windows opened by deferred steps are included.
  size_t library_windows() {
    app_.run_until_idle();
    size_t n = 0;
    for (kit::Window* w : app_.windows()) n += w->root<shell::Shell>().has_value();
    return n;
  }
  // Opens the panel and chooses its first result, as Return does.
  void choose_first_result() {
    // Toggle must open the panel here, so it has to be closed beforehand and a LibraryHandle set;
    // the view and window are dereferenced without a check.
    LauncherPanel::toggle(app_);
    auto view = *LauncherPanel::view(app_);
    view.update(app_, [&](launcher::LauncherView& v, launcher::LauncherContext& cx) {
      kit::Window* w = app_.window(*app_.global<LauncherPanel>().window);
      v.activate(0, false, *w, cx);
    });
  }
};

TEST_F(LauncherPanelTest, ToggleOpensAFreshPanelAndClosesIt) {
  LauncherPanel::toggle(app_);  // no library open: nothing
  EXPECT_FALSE(LauncherPanel::is_open(app_));

  app_.set_global(model::LibraryHandle{model_});
  // Later counts are compared with this reading, so the test does not depend on the count starting
  // at zero.
  const uint64_t awake = desktop::stay_awake_count();
  LauncherPanel::toggle(app_);
  ASSERT_TRUE(LauncherPanel::is_open(app_));
  EXPECT_EQ(desktop::stay_awake_count(), awake + 1);
  EXPECT_TRUE(LauncherPanel::view(app_)->read(app_).in_panel());
  LauncherPanel::set_query("cat", app_);
  EXPECT_EQ(LauncherPanel::view(app_)->read(app_).query(app_), "cat");

  LauncherPanel::toggle(app_);
  EXPECT_FALSE(LauncherPanel::is_open(app_));
  EXPECT_EQ(desktop::stay_awake_count(), awake);
  // Close reports whether there was a panel to close.
  EXPECT_FALSE(LauncherPanel::close(app_));
  LauncherPanel::set_query("dog", app_);  // closed: nothing

  LauncherPanel::toggle(app_);
  ASSERT_TRUE(LauncherPanel::is_open(app_));
  // Neither "cat" from the earlier panel nor "dog", set while closed, carries over to the new one.
  EXPECT_EQ(LauncherPanel::view(app_)->read(app_).query(app_), "");
  EXPECT_TRUE(LauncherPanel::close(app_));
  EXPECT_EQ(desktop::stay_awake_count(), awake);
  app_.run_until_idle();
  for (kit::Window* w : app_.windows()) EXPECT_FALSE(w->root<launcher::LauncherView>());
}

TEST_F(LauncherPanelTest, AQueryPutInRightAfterOpeningKeepsThePlacement) {
  app_.set_global(model::LibraryHandle{model_});
  // In one turn, before the panel's deferred show: the card changes height at once.
  LauncherPanel::toggle(app_);
  LauncherPanel::set_query("zz", app_);
  app_.run_until_idle();
  const auto global = app_.try_global<LauncherPanel>();
  kit::Window* window = app_.window(*global->window);
  ASSERT_TRUE(window && window->is_visible());
  // Read after the pending work has run, so the expected frame is computed from the height the
  // card has with the query in it.
  const float card = LauncherPanel::view(app_)->read(app_).height(app_);
  EXPECT_EQ(window->frame(),
            launcher::panel_frame(desktop::screens(), desktop::mouse_location(), card));
  EXPECT_GT(window->frame().origin.y, 0);
  LauncherPanel::close(app_);
}

TEST_F(LauncherPanelTest, ChoosingAThingClosesThePanelAndShowsItInALibraryWindow) {
  const std::string id = seed_item(records::ItemKind::Text, "a note");
  ASSERT_FALSE(id.empty());
  app_.set_global(model::LibraryHandle{model_});
  EXPECT_EQ(library_windows(), 0u);
  choose_first_result();
  EXPECT_FALSE(LauncherPanel::is_open(app_));
  // Stops the test here if no window came, as the loop below would then check nothing.
  ASSERT_EQ(library_windows(), 1u);
  for (kit::Window* w : app_.windows()) {
    if (auto shell = w->root<shell::Shell>()) {
      EXPECT_EQ(shell->read(app_).selection, std::vector<std::string>{id});
    }
  }
  // Choosing the note counts as opening it, once.
  EXPECT_EQ(m().library()->item(id)->openCount, 1);
}

TEST_F(LauncherPanelTest, ALinkTheOpenerFailsToOpenLaterIsShownInALibraryWindowWithTheNotice) {
  const std::string id =
      seed_item(records::ItemKind::Link, "a page", std::string("https://example.org/page"));
  app_.set_global(model::LibraryHandle{model_});
  kit::TestPlatform& platform = *app_.test_platform();
  platform.hold_url_answers = true;
  // The desktop's opener answers after the panel closed: it opened the page, keeps running
  // (waiting for the browser it started), or failed (no browser is set).
  for (const std::optional<bool> answer :
       {std::optional<bool>(true), std::optional<bool>(), std::optional<bool>(false)}) {
    SCOPED_TRACE(answer ? (*answer ? "opened" : "failed") : "still running");
    choose_first_result();
    EXPECT_FALSE(LauncherPanel::is_open(app_));
    EXPECT_EQ(library_windows(), 0u);
    // An empty answer leaves the request unresolved for good, which stands for the opener that
    // keeps running.
    if (answer) platform.url_answers.back().resolve(*answer);
    // An empty optional does not equal false, so only the failed round expects a window; the count
    // also runs the work the answer set off.
    EXPECT_EQ(library_windows(), answer == false ? 1u : 0u);
  }
  // One request for each round: the failure leads to the notice and not to a second try.
  EXPECT_EQ(platform.opened_urls.size(), 3u);
  for (kit::Window* w : app_.windows()) {
    if (auto shell = w->root<shell::Shell>()) {
      EXPECT_EQ(shell->read(app_).selection, std::vector<std::string>{id});
      const std::optional<shell::ShownNotice> notice = shell->read(app_).shown_notice(app_);
      ASSERT_TRUE(notice);
      EXPECT_EQ(notice->text, core::kNoWebLinkProgram);
    }
  }
}

}  // namespace
