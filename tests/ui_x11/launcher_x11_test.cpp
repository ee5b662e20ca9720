/*
 * Presses the launcher's key and types with xdotool on a real X server, then checks the panel that
 * opens: its place, size, focus and how it closes. The key press comes back from the server as a
 * hotkey event, which a spawned task hands to app::handle_hotkey. The fixture seeds one link and
 * sets the app's globals before the key is registered. The answers arrive later, so the test waits
 * for a condition before it goes on.
 */
#include <QMainWindow>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "../ui/model/library_model_test_support.h"
#include "app/windows.h"
#include "kit/platform.h"
#include "kit/window.h"
#include "ui/capture/launcher.h"
#include "ui/core/prefs.h"
#include "ui/core/theme.h"
#include "ui/desktop/hotkeys.h"
#include "ui/shell/library_window.h"
#include "x11_support.h"

namespace {

using launcher::LauncherPanel;
using x11_test::wait_until;

// The panel window's place and size as the X server has it (xwininfo).
struct XGeometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const XGeometry&) const = default;
};

class LauncherX11 : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    link_ = seed_item(records::ItemKind::Link, "docs site", "https://docs.example/start");
    open();
    app_.set_global(theme::Theme::dark());
    app_.set_global(prefs::Prefs{});
    app_.set_global(model::LibraryHandle{model_});
    app_.set_global(LauncherPanel{});
    app_.set_global(shell::library_windows());
  }
  // Also runs when an ASSERT ended the test early, so neither the key nor an open panel outlives
  // the test.
  void TearDown() override {
    desktop::unregister_hotkey(core::kLauncherHotkey);
    LauncherPanel::close(app_);
    ModelTest::TearDown();
  }

  // Null while no panel is open. Looked up afresh on each call, because the test closes the panel
  // and opens another, which would leave a kept pointer stale.
  kit::Window* panel() {
    const auto* global = app_.try_global<LauncherPanel>();
    return global && global->window ? app_.window(*global->window) : nullptr;
  }
  // Without a panel all four values stay -1, which equals no place the test expects.
  XGeometry geometry() {
    XGeometry g;
    kit::Window* window = panel();
    if (!window) return g;
    const std::string text =
        x11_test::run(app_, "xwininfo",
                      {"-id", QString::number(window->qt_window()->winId())});
    // Takes the number after the label, or -1 if xwininfo printed no such line. The word
    // "Absolute" in the labels keeps out xwininfo's "Relative upper-left" lines.
    auto field = [&](const char* name) {
      const QRegularExpression re(QString(name) + ":\\s+(-?\\d+)");
      const auto match = re.match(QString::fromStdString(text));
      return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    g = {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
         field("Height")};
    return g;
  }
  // Polls, since the X server may learn of a new size some time after the panel has changed it.
  // The visibility check comes first and spares an xwininfo run for a hidden panel.
  bool shown_at(const XGeometry& expected) {
    return wait_until(app_, [&] {
      kit::Window* window = panel();
      return window && window->is_visible() && geometry() == expected;
    });
  }

  std::string link_;
};

TEST_F(LauncherX11, TheKeyOpensThePanelWhichGrowsDownAndClosesOnEscapeAndReturn) {
  ASSERT_TRUE(desktop::hotkeys_available());
  auto events = desktop::hotkey_events_for_testing();
  ASSERT_TRUE(events);
  app_.spawn([rx = *events](kit::App& app) mutable -> kit::Task {
        while (auto id = co_await rx.recv()) app::handle_hotkey(*id, app);
      })
      .detach();
  ASSERT_TRUE(desktop::register_hotkey(core::kLauncherHotkey, desktop::kLauncherKeys.key,
                                       desktop::kLauncherKeys.modifiers));

  // Xvfb's one screen is 1280 × 900 and openbox reserves nothing: centred, top at 18 %.
  const int left = (1280 - 696) / 2;
  // 900 × 0.18 = 162, and the left edge above comes to 292.
  const int top = 162;
  // Keeps the pointer off the panel: at its tallest here its bottom edge is at 162 + 282 = 444,
  // above y = 500.
  x11_test::xdotool(app_, {"mousemove", "900", "500"});
  x11_test::xdotool(app_, {"key", "super+shift+k"});
  ASSERT_TRUE(wait_until(app_, [&] { return LauncherPanel::is_open(app_); }));
  // One bookmark: the card is 114 + 42 + 30 + 8 high, the panel 56 more.
  ASSERT_TRUE(shown_at({left, top, 696, 194 + 56})) << geometry().y << " " << geometry().height;
  // xdotool types into whichever window has the focus, so typing must wait until the panel is
  // active.
  ASSERT_TRUE(wait_until(app_, [&] { return panel()->qt_window()->isActiveWindow(); }));

  // Typing changes the results: the bottom edge moves, the top edge stays.
  x11_test::xdotool(app_, {"type", "--delay", "50", "zz"});
  EXPECT_TRUE(shown_at({left, top, 696, 254})) << geometry().height;  // "No matches"
  x11_test::xdotool(app_, {"type", "z"});
  // The status line adds 28 to the 254 before it.
  EXPECT_TRUE(shown_at({left, top, 696, 282})) << geometry().height;  // and a status line

  // Escape closes the panel with text in the field.
  x11_test::xdotool(app_, {"key", "Escape"});
  ASSERT_TRUE(wait_until(app_, [&] { return !LauncherPanel::is_open(app_); }));

  // Again: a fresh, empty launcher; Return on the bookmark opens its page and closes.
  x11_test::xdotool(app_, {"key", "super+shift+k"});
  ASSERT_TRUE(wait_until(app_, [&] { return LauncherPanel::is_open(app_); }));
  // Back to the height for one bookmark, 194 + 56 = 250, not the 282 the last panel closed with.
  ASSERT_TRUE(shown_at({left, top, 696, 250}));
  EXPECT_EQ(LauncherPanel::view(app_)->read(app_).query(app_), "");
  ASSERT_TRUE(wait_until(app_, [&] { return panel()->qt_window()->isActiveWindow(); }));
  x11_test::xdotool(app_, {"type", "docs"});
  // Return must not come before the whole query is in the field. The view is tested first because
  // it is null without a panel.
  ASSERT_TRUE(wait_until(app_, [&] {
    return LauncherPanel::view(app_) && LauncherPanel::view(app_)->read(app_).query(app_) == "docs";
  }));
  x11_test::xdotool(app_, {"key", "Return"});
  ASSERT_TRUE(wait_until(app_, [&] { return !LauncherPanel::is_open(app_); }));
  // The test platform records the address, and a single entry shows that Return opened the page
  // once.
  EXPECT_EQ(app_.test_platform()->opened_urls,
            std::vector<std::string>{"https://docs.example/start"});
  EXPECT_EQ(lib().item(link_)->openCount, 1);
}

}  // namespace
