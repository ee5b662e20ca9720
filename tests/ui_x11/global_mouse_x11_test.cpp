#include <algorithm>

#include <QMainWindow>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "ui/desktop/global_mouse.h"
#include "ui/desktop/x11.h"
#include "x11_support.h"
// Xlib last: its macros (None, Status, Bool) clash with Qt and kit.
#include "foreign_client.h"

namespace {

using desktop::GlobalMouse;
using Kind = GlobalMouse::Kind;
using x11_test::wait_until;
using x11_test::xdotool;

struct Blank {
  kit::Element render(kit::Window&, kit::Context<Blank>&) { return kit::div().size_full(); }
};

class X11GlobalMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(other_.ok());
    foreign_ = other_.window(600, 100, 300, 200, "firefox");
    kit::WindowOptions options;
    options.size = {300, 200};
    options.position = kit::Point{100, 100};
    ours_ = &app_.open_window(options, [](kit::Window&, kit::App& app) {
      return app.new_entity<Blank>([](kit::Context<Blank>&) { return Blank{}; });
    });
    ASSERT_TRUE(wait_until(app_, [&] {
      QWindow* w = ours_->qt_window()->windowHandle();
      return w && w->isExposed();
    }));
  }
  std::shared_ptr<std::vector<GlobalMouse>> watch(bool with_moves) {
    auto got = std::make_shared<std::vector<GlobalMouse>>();
    app_.spawn([rx = desktop::global_mouse(with_moves), got](kit::App&) mutable -> kit::Task {
          while (auto e = co_await rx.recv()) got->push_back(*e);
        })
        .detach();
    return got;
  }
  // Presses at (x, y), drags by (40, 30) in two steps and releases. An absolute move warps the
  // pointer (no device moved: no raw event); relative moves come from the XTEST device.
  void press_drag_release(int x, int y) {
    const auto at = [](int v) { return QString::number(v); };
    xdotool(app_, {"mousemove", at(x), at(y), "mousedown", "1", "mousemove_relative", "20", "15",
                   "mousemove_relative", "20", "15", "mouseup", "1"});
  }

  kit::App app_{kit::AppOptions::for_testing()};
  x11_test::ForeignClient other_;
  Window foreign_ = 0;
  kit::Window* ours_ = nullptr;
};

TEST_F(X11GlobalMouse, PressDragReleaseElsewhereButNotOverOurWindows) {
  ASSERT_TRUE(desktop::global_mouse_available());
  auto got = watch(false);
  press_drag_release(700, 200);
  ASSERT_TRUE(wait_until(app_, [&] { return !got->empty() && got->back().kind == Kind::Up; }));
  ASSERT_GE(got->size(), 3u);
  // Positions are read when the event is handled: the pointer may have gone on by then.
  EXPECT_EQ(got->front().kind, Kind::Down);
  EXPECT_GE(got->front().at.x, 700);
  EXPECT_LE(got->front().at.x, 740);
  EXPECT_EQ(got->back(), (GlobalMouse{Kind::Up, {740, 230}, {}}));
  for (size_t i = 1; i + 1 < got->size(); ++i) EXPECT_EQ((*got)[i].kind, Kind::Dragged) << i;

  const size_t before = got->size();
  press_drag_release(200, 150);  // over our own window
  xdotool(app_, {"keydown", "shift", "keyup", "shift"});
  ASSERT_TRUE(wait_until(app_, [&] { return got->size() >= before + 2; }));
  EXPECT_EQ((*got)[before], (GlobalMouse{Kind::Modifiers, {}, kit::Modifiers{.shift = true}}));
  EXPECT_EQ((*got)[before + 1], (GlobalMouse{Kind::Modifiers, {}, {}}));
  EXPECT_EQ(got->size(), before + 2);
}

// Over the part of our window that another program's window covers, the pointer is over that
// program: its presses, drags and moves count.
TEST_F(X11GlobalMouse, AWindowStackedOverOursHidesItFromThePointer) {
  const Window over = other_.window(150, 120, 150, 120, "firefox");  // mapped last: on top
  ASSERT_TRUE(wait_until(app_, [&] { return other_.viewable(over); }));
  auto got = watch(true);
  xdotool(app_, {"mousemove", "200", "170", "mousemove_relative", "5", "5"});
  ASSERT_TRUE(wait_until(app_, [&] { return !got->empty(); }));
  EXPECT_EQ(got->front().kind, Kind::Moved);
  press_drag_release(200, 170);
  ASSERT_TRUE(wait_until(app_, [&] { return got->back().kind == Kind::Up; }));
  EXPECT_TRUE(std::any_of(got->begin(), got->end(), [](const GlobalMouse& e) {
    return e.kind == Kind::Down;
  }));
  EXPECT_EQ(desktop::window_class_at_press(), "firefox");

  // Where ours is on top, nothing.
  const size_t before = got->size();
  xdotool(app_, {"mousemove", "120", "200", "mousemove_relative", "5", "5"});
  press_drag_release(120, 200);
  xdotool(app_, {"keydown", "shift", "keyup", "shift"});
  ASSERT_TRUE(wait_until(app_, [&] { return got->size() >= before + 2; }));
  EXPECT_EQ((*got)[before].kind, Kind::Modifiers);
  EXPECT_EQ(got->size(), before + 2);
}

TEST_F(X11GlobalMouse, MovesOnlyForThoseWhoAsk) {
  auto moves = watch(true);
  auto presses = watch(false);
  xdotool(app_, {"mousemove", "650", "150", "mousemove_relative", "10", "10"});
  ASSERT_TRUE(wait_until(app_, [&] { return moves->size() >= 1; }));
  for (const auto& e : *moves) EXPECT_EQ(e.kind, Kind::Moved);
  EXPECT_TRUE(presses->empty());
}

TEST_F(X11GlobalMouse, TheActiveWindowsClassAndDragsOfOtherPrograms) {
  xdotool(app_, {"windowactivate", "--sync", QString::number(foreign_)});
  ASSERT_TRUE(wait_until(app_, [&] { return desktop::frontmost_window_class() == "firefox"; }));
  EXPECT_TRUE(desktop::is_browser_class(*desktop::frontmost_window_class()));
  EXPECT_TRUE(desktop::is_browser_class("Google-chrome"));
  EXPECT_FALSE(desktop::is_browser_class("Gimp"));

  const int64_t start = desktop::drag_change_count();
  other_.own_drag_selection(foreign_);
  ASSERT_TRUE(wait_until(app_, [&] { return desktop::drag_change_count() == start + 1; }));
  // A drag of our own takes the selection with a window of ours: not counted.
  xcb_connection_t* c = desktop::qt_connection();
  const auto ours = static_cast<xcb_window_t>(ours_->qt_window()->winId());
  EXPECT_TRUE(desktop::created_here(ours));
  EXPECT_FALSE(desktop::created_here(static_cast<uint32_t>(foreign_)));
  xcb_set_selection_owner(c, ours, desktop::atom("XdndSelection"), XCB_CURRENT_TIME);
  xcb_flush(c);
  other_.own_drag_selection(foreign_);
  ASSERT_TRUE(wait_until(app_, [&] { return desktop::drag_change_count() >= start + 2; }));
  EXPECT_EQ(desktop::drag_change_count(), start + 2);
}

}  // namespace
