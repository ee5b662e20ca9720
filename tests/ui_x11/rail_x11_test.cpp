#include <QMainWindow>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include "kit/window.h"
#include "ui/capture/rail.h"
#include "ui/core/prefs.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/stay_awake.h"
#include "ui/model/library_model_test_support.h"
#include "x11_support.h"
// Xlib last: its macros (None, Status, Bool) clash with Qt and kit.
#include "foreign_client.h"

namespace {

using desktop::GlobalMouse;
using x11_test::wait_until;
using x11_test::xdotool;

QString num(float v) {
  return QString::number(static_cast<int>(std::lround(v)));
}

struct Blank {
  kit::Element render(kit::Window&, kit::Context<Blank>&) { return kit::div().size_full(); }
};

// The drop rail over a new library on the real X server, and the drag helper (another program
// that starts a drag of text when pressed) to drag from.
class X11Rail : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    open();
    auto started = rail::RailController::start(model_, app_);
    ASSERT_TRUE(started);
    rail_ = *started;
    // The test's own view of the pointer watch: once it has seen an event, the rail's task has
    // it queued too.
    app_.spawn([rx = desktop::global_mouse(false), seen = seen_](kit::App&) mutable -> kit::Task {
          while (auto e = co_await rx.recv()) seen->push_back(*e);
        })
        .detach();
  }
  void TearDown() override {
    if (helper_.state() != QProcess::NotRunning) {
      helper_.kill();
      helper_.waitForFinished();
    }
    ModelTest::TearDown();
  }

  const rail::RailController& rail() { return rail_.read(app_); }
  kit::Window& panel() { return *rail().window; }
  bool mapped() { return panel().qt_window()->isVisible(); }

  void set_prefs(const std::function<void(prefs::Prefs&)>& change) {
    prefs::Prefs p;
    change(p);
    app_.set_global(p);
  }

  // Starts the helper (options, then what it drags) and presses on it, which starts its drag.
  void press_on_helper(const QStringList& args = {QStringLiteral("text/plain=dropped words")}) {
    helper_.start(QStringLiteral(VELLORAN_DRAG_HELPER), args);
    QByteArray out;
    ASSERT_TRUE(wait_until(app_, [&] {
      out += helper_.readAllStandardOutput();
      return out.contains("ready");
    }));
    xdotool(app_, {"mousemove", "80", "80", "mousedown", "1"});
    // The helper takes the drag selection as it starts its drag.
    ASSERT_TRUE(wait_until(app_, [&] {
      return desktop::drag_change_count() > desktop::drag_change_count_at_press();
    }));
  }
  // Relative moves come from a device, so the pointer watch sees them as drags; waits until
  // the rail's task has had them.
  void drag_by(int dx, int dy, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      const size_t before = seen_->size();
      xdotool(app_, {"mousemove_relative", "--", QString::number(dx), QString::number(dy)});
      ASSERT_TRUE(wait_until(app_, [&] { return seen_->size() > before; }));
      app_.run_until_idle();
    }
  }
  // Releases and waits until the rail's task has had the release and the helper has ended.
  void release() {
    const size_t before = seen_->size();
    xdotool(app_, {"mouseup", "1"});
    ASSERT_TRUE(wait_until(app_, [&] {
      for (size_t i = before; i < seen_->size(); ++i) {
        if ((*seen_)[i].kind == GlobalMouse::Kind::Up) return true;
      }
      return false;
    }));
    app_.run_until_idle();
    ASSERT_TRUE(wait_until(app_, [&] { return helper_.state() == QProcess::NotRunning; }));
  }
  void expect_hidden_after(int ms) {
    app_.advance_clock(kit::milliseconds(ms - 1));
    app_.run_until_idle();
    EXPECT_TRUE(rail().shown);
    app_.advance_clock(kit::milliseconds(1));
    ASSERT_TRUE(wait_until(app_, [&] { return !rail().shown && !mapped(); }));
  }
  void expect_open_at_the_formulas_frame() {
    ASSERT_TRUE(wait_until(app_, [&] { return rail().shown && mapped(); }));
    const kit::Point at = rail().shown_at;
    const size_t n = rail().view.read(app_).slot_count();
    const kit::Bounds expected =
        rail::place_rail(at, n, rail::visible_frame_at(desktop::screens(), at)).frame;
    EXPECT_EQ(rail().frame, expected);
    ASSERT_TRUE(wait_until(app_, [&] {
      const kit::Bounds f = panel().frame();
      return std::abs(f.left() - expected.left()) < 1 && std::abs(f.top() - expected.top()) < 1 &&
             std::abs(f.size.width - expected.size.width) < 1 &&
             std::abs(f.size.height - expected.size.height) < 1;
    })) << panel().frame().left() << ", " << panel().frame().top();
  }

  kit::Entity<rail::RailController> rail_;
  QProcess helper_;
  std::shared_ptr<std::vector<GlobalMouse>> seen_ = std::make_shared<std::vector<GlobalMouse>>();
};

TEST_F(X11Rail, OpensPastSixPixelsAndADropOnTheInboxAddsAnItem) {
  ASSERT_TRUE(desktop::global_mouse_available());
  const uint64_t awake = desktop::stay_awake_count();
  press_on_helper();
  drag_by(2, 1, 2);
  EXPECT_FALSE(rail().shown);  // a drag seen, but not 6 px away yet
  drag_by(5, 5);
  expect_open_at_the_formulas_frame();
  EXPECT_EQ(desktop::stay_awake_count(), awake + 1);

  // Onto the Inbox bubble (a warp: the drag follows it, the pointer watch does not).
  const kit::Point inbox =
      rail().frame.origin + rail::slot_center(rail().view.read(app_).layout, 0);
  xdotool(app_, {"mousemove", num(inbox.x), num(inbox.y)});
  ASSERT_TRUE(wait_until(app_, [&] { return rail().view.read(app_).hover == 0u; }));
  release();
  ASSERT_TRUE(wait_until(
      app_, [&] { return std::holds_alternative<rail::Dropped>(rail().view.read(app_).phase); }));
  auto stored = store::Store::open(root());
  ASSERT_TRUE(stored.ok());
  ASSERT_EQ(stored.value().library()->size(), 1u);
  const records::Item& item = *stored.value().library()->items()[0];
  EXPECT_EQ(item.kind, records::ItemKind::Text);
  EXPECT_TRUE(stored.value().library()->home_of(item.id)->isInbox);

  expect_hidden_after(rail::kHideAfterDropMs);
  EXPECT_EQ(desktop::stay_awake_count(), awake);
}

TEST_F(X11Rail, AReleaseOverNothingHidesItAndLeavingSuppressesItUntilThePress) {
  press_on_helper();
  drag_by(4, 4, 3);
  expect_open_at_the_formulas_frame();
  release();
  EXPECT_EQ(lib().size(), 0u);
  expect_hidden_after(rail::kHideAfterReleaseMs);

  press_on_helper();
  drag_by(4, 4, 3);
  ASSERT_TRUE(wait_until(app_, [&] { return rail().shown; }));
  drag_by(150, 150, 3);
  ASSERT_TRUE(wait_until(app_, [&] { return !rail().shown; }));
  EXPECT_TRUE(rail().suppressed);
  drag_by(-150, -150, 3);
  EXPECT_FALSE(rail().shown);
  release();
  EXPECT_TRUE(rail().suppressed);
  EXPECT_EQ(rail().showing, 2u);
}

TEST_F(X11Rail, BrowsersOnlyAndTheAltKey) {
  set_prefs([](prefs::Prefs& p) { p.railBrowsersOnly = true; });
  press_on_helper();
  drag_by(4, 4, 4);
  release();
  EXPECT_EQ(rail().showing, 0u) << rail().window_class.value_or("(no class)");

  set_prefs([](prefs::Prefs& p) { p.railRequireModifier = true; });
  press_on_helper();
  drag_by(4, 4, 4);
  EXPECT_FALSE(rail().shown);
  xdotool(app_, {"keydown", "alt"});
  expect_open_at_the_formulas_frame();
  xdotool(app_, {"keyup", "alt"});
  release();
  expect_hidden_after(rail::kHideAfterReleaseMs);
}

}  // namespace

namespace {

// A drag from another program's window stacked over one of ours (a library window behind a
// browser) opens the rail: what is on top under the pointer counts, not our window's rectangle.
TEST_F(X11Rail, OpensForADragFromAWindowStackedOverOneOfOurs) {
  kit::WindowOptions options;
  options.size = {400, 300};
  options.position = kit::Point{0, 0};
  kit::Window& below = app_.open_window(options, [](kit::Window&, kit::App& app) {
    return app.new_entity<Blank>([](kit::Context<Blank>&) { return Blank{}; });
  });
  ASSERT_TRUE(wait_until(app_, [&] {
    QWindow* w = below.qt_window()->windowHandle();
    return w && w->isExposed();
  }));
  press_on_helper();  // mapped after ours: on top of it
  drag_by(4, 4, 3);
  expect_open_at_the_formulas_frame();
  release();
  expect_hidden_after(rail::kHideAfterReleaseMs);
}

// Browsers-only and the exclusion list read the class of the window pressed, not of the active
// window (the window manager activates a pressed window only after the press, and never one
// that takes no focus, as the helper's here).
TEST_F(X11Rail, TheFiltersReadTheWindowPressedNotTheActiveOne) {
  struct Case {
    bool browsers_only;
    std::vector<std::string> excluded;
    std::string active;
    QString pressed;
    bool opens;
  };
  const Case cases[] = {
      {true, {}, "notes-app", "firefox", true},
      {false, {"notes-app"}, "firefox", "notes-app", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed.toStdString());
    x11_test::ForeignClient other;
    ASSERT_TRUE(other.ok());
    const Window active = other.window(700, 400, 200, 150, c.active);
    xdotool(app_, {"windowactivate", "--sync", QString::number(active)});
    ASSERT_TRUE(wait_until(app_, [&] { return desktop::frontmost_window_class() == c.active; }));
    set_prefs([&](prefs::Prefs& p) {
      p.railBrowsersOnly = c.browsers_only;
      p.railExcluded = c.excluded;
    });
    press_on_helper({"--class=" + c.pressed, "--passive", "text/plain=dropped words"});
    EXPECT_EQ(desktop::frontmost_window_class(), c.active);
    const size_t before = rail().showing;
    drag_by(4, 4, 4);
    if (c.opens) {
      ASSERT_TRUE(wait_until(app_, [&] { return rail().shown; }));
    }
    EXPECT_EQ(rail().showing, before + (c.opens ? 1 : 0)) << rail().window_class.value_or("(none)");
    EXPECT_EQ(rail().window_class, c.pressed.toStdString());
    release();
    if (c.opens) expect_hidden_after(rail::kHideAfterReleaseMs);
  }
}

}  // namespace
