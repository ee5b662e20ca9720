// A library window's menus and sheets on a real X server with openbox, typed into with xdotool:
// the keys of the items stay away from what an open sheet or menu covers, Tab and Shift+Tab (the
// X server's ISO_Left_Tab) walk the sheet's controls and Return presses one, the arrows move a
// menu's hovered row and Return chooses it.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "../ui/model/library_model_test_support.h"
#include "kit/focus.h"
#include "kit/window.h"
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
    x11_test::dress_like_the_program(app_);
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

// The menu bar waits while a sheet or menu covers the window, as behind a dialog: neither its
// access keys nor F10 open a menu whose items would act on the item behind; once the sheet
// closes, the same keys move the item to the Trash.
TEST_F(OverlayKeysX11, TheMenuBarWaitsWhileASheetIsOpen) {
  press("tile-" + a_, "1");
  ASSERT_TRUE(wait_until(app_, [&] { return shell().selection == std::vector<std::string>{a_}; }));
  QMenuBar* bar = window_->qt_window()->menuBar();
  const auto menu_open = [] { return QApplication::activePopupWidget() != nullptr; };

  keys({"ctrl+comma"});
  ASSERT_TRUE(wait_until(app_, [&] { return shell().overlays.overlay.is<Overlay::Settings>(); }));
  ASSERT_TRUE(wait_until(app_, [&] { return !bar->isEnabled(); }));
  // The Item menu's last item is Move to Trash. Escape, typed last, closes the sheet only when
  // no menu opened to take it.
  keys({"alt+i", "Up", "Return", "F10", "Escape"});
  ASSERT_TRUE(wait_until(app_, [&] { return shell().overlays.overlay.is_none(); }));
  EXPECT_FALSE(menu_open());
  EXPECT_TRUE(lib().item(a_)->live());
  ASSERT_TRUE(wait_until(app_, [&] { return bar->isEnabled(); }));
  keys({"alt+i"});
  ASSERT_TRUE(wait_until(app_, menu_open));
  keys({"Up", "Return"});
  ASSERT_TRUE(wait_until(app_, [&] { return !lib().item(a_)->live(); }));
}

}  // namespace
