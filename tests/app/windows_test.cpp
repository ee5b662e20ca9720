/*
 * Drives the application-wide handlers: new windows, status menu choices, hotkeys, the shelf, demo
 * starts and the parsing of slot numbers. The fixture opens a library and puts the model, the
 * preferences and the window list into app_ as globals. A test then calls start_system, start_demo
 * or a handler directly, may change preferences through change_prefs, and reads the outcome back
 * from app_ and the desktop functions.
 */
#include "app/windows.h"

#include <cmath>

#include <gtest/gtest.h>

#include "app/launch.h"
#include "kit/window.h"
#include "ui/capture/launcher.h"
#include "ui/core/actions.h"
#include "ui/core/app_prefs.h"
#include "ui/core/primary_run.h"
#include "ui/desktop/autostart.h"
#include "ui/desktop/hotkeys.h"
#include "ui/desktop/status_item.h"
#include "ui/intel/intel.h"
#include "ui/model/library_model_test_support.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"

namespace {

class WindowsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    open();
    app_.set_global(model::LibraryHandle{model_});
    app_.set_global(prefs::Prefs{});
    app_.set_global(shell::library_windows());
    // Refused and registered hotkeys are held outside app_, so without this reset one test's keys
    // would carry over into the next.
    desktop::set_refused_hotkeys_for_testing({});
    for (uint32_t id : {1u, 2u, 3u}) desktop::unregister_hotkey(id);
  }
  void TearDown() override {
    desktop::set_refused_hotkeys_for_testing({});
    // The primary-run flag is also outside app_, and the launch-at-login test leaves it true.
    core::set_primary_run(false);
    ModelTest::TearDown();
  }
  size_t library_windows() {
    // Lets queued work finish before counting. Only windows whose root is a Shell count, so other
    // kinds of window do not change the number.
    app_.run_until_idle();
    size_t n = 0;
    for (kit::Window* w : app_.windows()) n += w->root<shell::Shell>().has_value();
    return n;
  }
  // Goes through update_prefs rather than replacing the global, and the tests read the effects
  // straight afterwards without running the event loop.
  void change_prefs(const std::function<void(prefs::Prefs&)>& change) {
    core::AppPrefs host(app_);
    prefs::update_prefs(host, change);
  }
  std::vector<uint32_t> registered() {
    auto ids = desktop::registered_hotkeys();
    // Sorted so that comparisons do not depend on the order in which the keys were registered.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(WindowsTest, NewWindowAndQuitAreApplicationWide) {
  app_.on_action<core::NewWindow>(
      [](const core::NewWindow&, kit::App& app) { app::handle_new_window(app); });
  EXPECT_TRUE(app_.dispatch_global_action(core::NewWindow{}));
  EXPECT_TRUE(app_.dispatch_global_action(core::NewWindow{}));
  EXPECT_EQ(library_windows(), 2u);
}

TEST_F(WindowsTest, StatusChoiceSettingsOpensTheSheetInANewWindow) {
  app::handle_status_choice(4, app_);
  // No library window exists before the choice, so this one was opened by it. The count also
  // settles the queue, and the assert guards the front() call below.
  ASSERT_EQ(library_windows(), 1u);
  auto shell = app_.windows().front()->root<shell::Shell>();
  EXPECT_EQ(shell->read(app_).overlays.overlay,
            overlays::Overlay{overlays::Overlay::Settings{overlays::SettingsPage::General}});
}

TEST_F(WindowsTest, StatusMenuChoicesArriveThroughTheirChannel) {
  app::start_system(app_, true);
  ASSERT_TRUE(desktop::pick_status_choice(0));
  app_.run_until_idle();
  EXPECT_EQ(library_windows(), 1u);
  EXPECT_TRUE(desktop::status_item_shown());
}

TEST_F(WindowsTest, HotkeysFollowTheirPreferences) {
  app::start_system(app_, true);
  EXPECT_EQ(registered(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(core::taken_hotkeys(app_).empty());

  change_prefs([](prefs::Prefs& p) { p.launcherHotkey = false; });
  EXPECT_EQ(registered(), (std::vector<uint32_t>{2, 3}));
  // The shelf preference governs two keys: 2 and 3 go together, while 1 belongs to the launcher.
  change_prefs([](prefs::Prefs& p) { p.shelfEnabled = false; });
  EXPECT_TRUE(registered().empty());

  // Another application holds the shelf's key.
  desktop::set_refused_hotkeys_for_testing({2});
  change_prefs([](prefs::Prefs& p) { p.launcherHotkey = p.shelfEnabled = true; });
  // A refused key is reported as taken and does not hold up the others: 1 and 3 still register.
  EXPECT_EQ(core::taken_hotkeys(app_), std::vector<uint32_t>{2});
  EXPECT_EQ(registered(), (std::vector<uint32_t>{1, 3}));

  desktop::set_refused_hotkeys_for_testing({});
  // Switching the shelf off and on asks for key 2 again; now that it is granted, it leaves the
  // taken list.
  change_prefs([](prefs::Prefs& p) { p.shelfEnabled = false; });
  change_prefs([](prefs::Prefs& p) { p.shelfEnabled = true; });
  EXPECT_TRUE(core::taken_hotkeys(app_).empty());
}

TEST_F(WindowsTest, StatusItemAndLaunchAtLoginFollowTheirPreferences) {
  // Only the primary run writes the autostart entry, while the status item follows its preference
  // in both rounds. Each round ends with the entry absent, so the next starts without one.
  for (bool primary : {false, true}) {
    SCOPED_TRACE(primary);
    core::set_primary_run(primary);
    app::start_system(app_, true);
    change_prefs([](prefs::Prefs& p) {
      p.menuBarIcon = false;
      p.launchAtLogin = true;
    });
    EXPECT_FALSE(desktop::status_item_shown());
    EXPECT_EQ(fs::exists(desktop::autostart_entry_path()), primary);
    change_prefs([](prefs::Prefs& p) {
      p.menuBarIcon = true;
      p.launchAtLogin = false;
    });
    EXPECT_TRUE(desktop::status_item_shown());
    EXPECT_FALSE(fs::exists(desktop::autostart_entry_path()));
  }
}

TEST_F(WindowsTest, ShelfHotkeys) {
  app::start_system(app_, true);
  auto shelf = app_.global<app::ShelfHandle>().controller;
  app::handle_hotkey(core::kShelfHotkey, app_);
  EXPECT_TRUE(shelf.read(app_).shown());
  EXPECT_TRUE(shelf.read(app_).focused());
  // The same key hides the shelf when it is already shown and focused.
  app::handle_hotkey(core::kShelfHotkey, app_);
  EXPECT_FALSE(shelf.read(app_).shown());

  // Pinning from the hidden state shows the shelf but leaves it without focus, unlike the shelf
  // key above.
  app::handle_hotkey(core::kPinShelfHotkey, app_);
  EXPECT_TRUE(app_.global<prefs::Prefs>().shelfPinned);
  EXPECT_TRUE(shelf.read(app_).shown());
  EXPECT_FALSE(shelf.read(app_).focused());
  app::handle_hotkey(core::kLauncherHotkey, app_);
  EXPECT_TRUE(launcher::LauncherPanel::is_open(app_));
}

TEST_F(WindowsTest, DemoStartOpensTheNamedPanelOnly) {
  // "light" names no panel, so neither the shelf nor the rail is created.
  app::start_demo("light", app_);
  EXPECT_FALSE(app_.has_global<app::ShelfHandle>());
  EXPECT_FALSE(app_.has_global<app::RailHandle>());

  app::start_demo("shelf:Inbox+light", app_);  // the argument ends at the next state
  const auto& shelf = app_.global<app::ShelfHandle>().controller.read(app_);
  EXPECT_TRUE(shelf.shown());
  EXPECT_FALSE(shelf.focused());
  EXPECT_EQ(shelf.view().read(app_).page().kind, shelf::ShelfPage::Kind::Inbox);

  app::start_demo("panel:cat", app_);
  ASSERT_TRUE(launcher::LauncherPanel::is_open(app_));
  EXPECT_EQ(launcher::LauncherPanel::view(app_)->read(app_).query(app_), "cat");
  // Unlike start_system, none of these demo starts registers a hotkey.
  EXPECT_TRUE(desktop::registered_hotkeys().empty());
}

TEST_F(WindowsTest, IntelFollowsTheModelAndThePreferences) {
  auto intel = intel::new_intel(app_, model_);
  // A bare notify counts as a model change even though nothing in the model differs. Each counter
  // must reach exactly 1, so neither source may count for the other.
  with([](model::LibraryModel&, model::ModelContext& cx) { cx.notify(); });
  change_prefs([](prefs::Prefs& p) { p.instantAi = false; });
  EXPECT_EQ(intel.read(app_).model_changes(), 1u);
  EXPECT_EQ(intel.read(app_).prefs_changes(), 1u);
}

TEST(RailSlots, SlotNumbers) {
  EXPECT_EQ(app::parse_slot("2"), 2u);
  EXPECT_EQ(app::parse_slot("+7"), 7u);
  // This is 2^64 - 1, the largest value accepted; one more, in the list below, is refused instead
  // of wrapping round to 0.
  EXPECT_EQ(app::parse_slot("18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "+", "a", "-1", "2x", "18446744073709551616"}) {
    EXPECT_FALSE(app::parse_slot(bad)) << bad;
  }
}

}  // namespace
