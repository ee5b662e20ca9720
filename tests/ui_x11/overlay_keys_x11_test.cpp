// A library window's menus and sheets on a real X server with openbox, typed into with xdotool:
// the keys of the items stay away from what an open sheet or menu covers, Tab and Shift+Tab (the
// X server's ISO_Left_Tab) walk the sheet's controls and Return presses one, the arrows move a
// menu's hovered row and Return chooses it.
#include <QMainWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include "../ui/model/library_model_test_support.h"
#include "kit/focus.h"
#include "kit/window.h"
#include "ui/core/keymap.h"
#include "ui/core/theme.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell.h"
#include "x11_support.h"

namespace {

using overlays::Overlay;
using x11_test::wait_until;

class OverlayKeysX11 : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    a_ = seed_item(records::ItemKind::Text, "a");
    seed_item(records::ItemKind::Text, "b");
    open();
    app_.set_global(theme::Theme::dark());
    app_.bind_keys(core::bind_keys());
    window_ = &shell::open_main_window(app_, model_);
    ASSERT_TRUE(wait_until(app_, [&] { return window_->qt_window()->isActiveWindow(); }));
    ASSERT_TRUE(
        wait_until(app_, [&] { return window_->element_bounds("tile-" + a_).has_value(); }));
  }

  const shell::Shell& shell() { return window_->root<shell::Shell>()->read(app_); }
  // Moves the pointer over the element `id` and presses `button` there.
  void press(const std::string& id, const char* button) {
    const kit::Point at = window_->element_bounds(id)->center();
    const QPoint screen = window_->qt_window()->centralWidget()->mapToGlobal(
        QPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
    x11_test::xdotool(app_, {"mousemove", QString::number(screen.x()), QString::number(screen.y()),
                             "click", button});
  }
  void keys(const QStringList& names) {
    QStringList args{"key", "--delay", "30"};
    args.append(names);
    x11_test::xdotool(app_, args);
  }
  bool focused(const char* id) {
    return window_->focused() == kit::FocusHandle::named(id).id() && window_->focus_visible();
  }

  std::string a_;
  kit::Window* window_ = nullptr;
};

TEST_F(OverlayKeysX11, TheOpenSheetOrMenuHasTheKeys) {
  press("tile-" + a_, "1");
  ASSERT_TRUE(wait_until(app_, [&] { return shell().selection == std::vector<std::string>{a_}; }));

  // Settings: the item keys do nothing behind it; Tab, reached after them, walks the controls.
  keys({"ctrl+comma"});
  ASSERT_TRUE(wait_until(app_, [&] { return shell().overlays.overlay.is<Overlay::Settings>(); }));
  keys({"Delete", "BackSpace", "f", "space", "Down", "ctrl+a", "Tab"});
  ASSERT_TRUE(wait_until(app_, [&] { return focused("settings-nav-General"); }));
  EXPECT_TRUE(lib().item(a_)->live());
  EXPECT_FALSE(lib().item(a_)->favourite);
  EXPECT_FALSE(shell().media.preview);
  EXPECT_EQ(shell().selection, std::vector<std::string>{a_});
  keys({"Tab", "Return"});
  ASSERT_TRUE(wait_until(app_, [&] {
    return shell().overlays.overlay == Overlay{Overlay::Settings{overlays::SettingsPage::Browser}};
  }));
  EXPECT_TRUE(focused("settings-nav-Browser"));
  keys({"shift+Tab"});
  ASSERT_TRUE(wait_until(app_, [&] { return focused("settings-nav-General"); }));
  keys({"Escape"});
  ASSERT_TRUE(wait_until(app_, [&] { return shell().overlays.overlay.is_none(); }));

  // The item menu: Down moves its hovered row, not the grid's selection; Return chooses.
  press("tile-" + a_, "3");
  ASSERT_TRUE(
      wait_until(app_, [&] { return shell().overlays.overlay.is<Overlay::ContextMenu>(); }));
  keys({"Down", "Down"});
  ASSERT_TRUE(wait_until(app_, [&] { return shell().overlays.menu_hover == "ctx-info"; }));
  EXPECT_EQ(shell().selection, std::vector<std::string>{a_});
  keys({"Return"});
  ASSERT_TRUE(wait_until(app_, [&] { return shell().overlays.overlay.is_none(); }));
  EXPECT_TRUE(shell().info.info_visible);

  // With nothing over the window, the keys reach the items again.
  keys({"Delete"});
  ASSERT_TRUE(wait_until(app_, [&] { return !lib().item(a_)->live(); }));
}

}  // namespace
