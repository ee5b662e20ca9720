// The shelf on a real X server with openbox: the push against the right screen edge, the
// auto-hide, the keyboard of a shelf opened passive, drops from another program on its rows,
// and a cell dragged out into another program.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "library/downloads.h"
#include "library/store.h"
#include "tests/support/files.h"
#include "ui/capture/shelf.h"
#include "ui/core/prefs.h"
#include "ui/core/theme.h"
#include "ui/desktop/drag_out.h"
#include "ui/model/library_model.h"
#include "ui/shell/library_window.h"
#include "ui/temp_home.h"
#include "x11_support.h"
// Xlib last: its macros (None, Status, Bool) clash with Qt and kit.
#include "foreign_client.h"

namespace {

namespace fs = std::filesystem;
using x11_test::wait_until;
using x11_test::xdotool;

// Holds the model's background work (link details would reach for the network).
class HeldJobs final : public model::JobRunner {
 public:
  void run(kit::App&, model::JobKind, Job job) override { held_.push_back(std::move(job)); }

 private:
  std::vector<Job> held_;
};

class X11Shelf : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = store::Store::create(home_.home() / "lib");
    ASSERT_TRUE(store.ok()) << store.error().full();
    model::Services services;
    services.runner = std::make_shared<HeldJobs>();
    fs::create_directories(home_.root() / "no-data");
    thumbs::ThumbCache cache{home_.root() / "thumbs", {home_.root() / "no-data"}};
    app_.set_global(theme::Theme::dark());
    app_.set_global(prefs::Prefs{});
    app_.set_global(shell::library_windows());
    model_ = model::new_library_model(app_, std::move(store).value(), cache, false, services);
    auto started = shelf::ShelfController::start(model_, app_);
    ASSERT_TRUE(started);
    shelf_ = *started;
  }
  void TearDown() override {
    if (shelf_) ctl([](shelf::ShelfController& s, auto& cx) { s.hide(cx); });
  }

  template <class F>
  void ctl(F&& f) {
    shelf_.update(app_, [&](shelf::ShelfController& s, shelf::ShelfController::Cx& cx) { f(s, cx); });
  }
  void set_prefs(const std::function<void(prefs::Prefs&)>& change) {
    app_.update_global<prefs::Prefs>([&](prefs::Prefs& p, kit::App&) { change(p); });
  }
  bool shown() const { return shelf_.read(app_).shown(); }
  kit::Window& window() const { return shelf_.read(app_).window(); }
  bool up() {
    return wait_until(app_, [&] {
      QWindow* w = window().qt_window()->windowHandle();
      return shown() && window().is_visible() && w && w->isExposed() &&
             window().element_bounds("shelf-mat").has_value();
    });
  }
  // The centre of an element of the shelf in screen coordinates.
  kit::Point on_screen(const std::string& id) {
    window().draw_frame();
    const auto b = window().element_bounds(id);
    EXPECT_TRUE(b) << id;
    const kit::Bounds frame = window().frame();
    return b ? kit::Point{frame.origin.x + b->center().x, frame.origin.y + b->center().y}
             : kit::Point{};
  }
  static QString at(float v) { return QString::number(static_cast<int>(v)); }

  // The drag helper offering `offered`, dragged from it and dropped at `to`.
  void drag_in(const QStringList& offered, kit::Point to) {
    QProcess helper;
    helper.start(QStringLiteral(VELLORAN_DRAG_HELPER), offered);
    QByteArray out;
    ASSERT_TRUE(wait_until(app_, [&] {
      out += helper.readAllStandardOutput();
      return out.contains("ready");
    }));
    xdotool(app_, {"mousemove", "80", "80", "mousedown", "1", "mousemove", "120", "120"});
    for (int step = 5; step >= 0; --step) {
      xdotool(app_, {"mousemove", at(to.x - step * 10), at(to.y - step * 5)});
    }
    xdotool(app_, {"mouseup", "1"});
    EXPECT_TRUE(wait_until(app_, [&] { return helper.state() == QProcess::NotRunning; }));
    out += helper.readAllStandardOutput();
    EXPECT_TRUE(out.contains("copied")) << out.toStdString();
  }

  TempHome home_;
  kit::App app_{kit::AppOptions{}};
  kit::Entity<model::LibraryModel> model_;
  kit::Entity<shelf::ShelfController> shelf_;
};

TEST_F(X11Shelf, PushingTheRightEdgeOpensItAndLeavingItHidesIt) {
  set_prefs([](prefs::Prefs& p) { p.shelfEdgeTrigger = true; });
  // Relative moves come from the XTEST device, so the watch sees them; the pointer stays at the
  // edge while it moves down.
  xdotool(app_, {"mousemove", "1279", "400"});
  QStringList pushes;
  for (int i = 0; i < 6; ++i) pushes << "mousemove_relative" << "0" << "3" << "sleep" << "0.05";
  xdotool(app_, pushes);
  ASSERT_TRUE(up());
  EXPECT_FLOAT_EQ(window().frame().origin.x, 1280 - shelf::kPanelWidth);

  xdotool(app_, {"mousemove", "400", "400"});
  QElapsedTimer left;
  left.start();
  ASSERT_TRUE(wait_until(app_, [&] { return !shown(); }));
  EXPECT_GE(left.elapsed(), 450);  // 480 to 600 ms on an idle machine
  EXPECT_TRUE(wait_until(app_, [&] { return !window().is_visible(); }));

  // Pinned, or opened by its key, it stays.
  for (const bool by_key : {false, true}) {
    set_prefs([&](prefs::Prefs& p) { p.shelfPinned = !by_key; });
    ctl([&](shelf::ShelfController& s, auto& cx) { s.show(by_key, cx); });
    ASSERT_TRUE(up());
    QElapsedTimer waited;
    waited.start();
    wait_until(app_, [&] { return waited.elapsed() > 1200; });
    EXPECT_TRUE(shown()) << by_key;
    ctl([](shelf::ShelfController& s, auto& cx) { s.hide(cx); });
  }
}

TEST_F(X11Shelf, DropsOnTheInboxAndDownloadsRows) {
  set_prefs([](prefs::Prefs& p) { p.shelfPinned = true; });
  const fs::path downloads_dir = *downloads::folder();
  fs::create_directories(downloads_dir);
  ctl([](shelf::ShelfController& s, auto& cx) { s.show(false, cx); });
  ASSERT_TRUE(up());

  drag_in({"text/uri-list=https://example.com/shelf\r\n", "text/plain=https://example.com/shelf"},
          on_screen("shelf-row-1"));
  const records::Library* lib = nullptr;
  ASSERT_TRUE(wait_until(app_, [&] {
    lib = model_.read(app_).library().get();
    return lib->size() == 1;
  }));
  const records::ItemPtr& item = *lib->items().begin();
  EXPECT_EQ(item->sourceURL, "https://example.com/shelf");
  EXPECT_EQ(lib->home_id(item->id), lib->inbox()->id);

  drag_in({"text/plain=hello from the shelf"}, on_screen("shelf-row-0"));
  const auto& view = shelf_.read(app_).view();
  ASSERT_TRUE(wait_until(app_, [&] { return view.read(app_).downloads().size() == 1; }));
  EXPECT_EQ(test_support::read_file(view.read(app_).downloads()[0].path), "hello from the shelf");
  EXPECT_EQ(model_.read(app_).library()->size(), 1u);
}

// The drop target asks for the data after the drag has ended on our side: the drag must stay
// alive until then.
TEST_F(X11Shelf, ACellDraggedIntoAnotherProgramGivesItsAddress) {
  set_prefs([](prefs::Prefs& p) { p.shelfPinned = true; });
  const fs::path downloads_dir = *downloads::folder();
  fs::create_directories(downloads_dir);
  test_support::write_file(downloads_dir / "notes.txt", "notes");
  model_.update(app_, [](model::LibraryModel& m, model::ModelContext& cx) {
    m.add_link("https://example.com/linked", std::nullopt, std::nullopt, cx);
  });
  ctl([](shelf::ShelfController& s, auto& cx) {
    s.show(false, cx);
    s.open_named("downloads", cx);
  });
  ASSERT_TRUE(up());

  struct Case {
    shelf::ShelfPage::Kind page;
    std::string uri;
  };
  const Case cases[] = {
      {shelf::ShelfPage::Kind::Downloads, "file://" + (downloads_dir / "notes.txt").string()},
      {shelf::ShelfPage::Kind::Inbox, "https://example.com/linked"}};
  for (const Case& c : cases) {
    shelf_.read(app_).view().update(app_, [&](shelf::ShelfView& v, auto& vcx) {
      v.open_page({c.page, {}}, vcx);
    });
    const kit::Point from = on_screen("shelf-cell-0");
    QProcess target;
    target.start(QStringLiteral(VELLORAN_DRAG_HELPER), {"--drop-target"});
    QByteArray out;
    ASSERT_TRUE(wait_until(app_, [&] {
      out += target.readAllStandardOutput();
      return out.contains("ready");
    }));
    // One command: once the drag starts, our side runs the drag's own loop until the drop. The
    // first moves stay on the mat, as a hand's do: the drag starts from a move over it.
    QStringList moves{"mousemove", at(from.x), at(from.y), "mousedown", "1", "sleep", "0.1"};
    for (int step = 1; step <= 3; ++step) {
      moves << "mousemove" << at(from.x - 4 * step) << at(from.y) << "sleep" << "0.05";
    }
    for (int step = 1; step <= 8; ++step) {
      moves << "mousemove" << at(from.x + (80 - from.x) * step / 8.0f)
            << at(from.y + (80 - from.y) * step / 8.0f) << "sleep" << "0.05";
    }
    moves << "mouseup" << "1";
    xdotool(app_, moves);
    EXPECT_TRUE(wait_until(app_, [&] {
      out += target.readAllStandardOutput();
      return target.state() == QProcess::NotRunning;
    }));
    out += target.readAllStandardOutput();
    EXPECT_TRUE(out.contains(QByteArray::fromStdString("dropped " + c.uri + "|")))
        << out.toStdString();
  }
}

}  // namespace

namespace {

// A shelf opened without the keyboard (by a push at the edge) takes it when its search field
// is clicked: typing searches, and escape clears the search, leaves a page, then closes it.
TEST_F(X11Shelf, AClickOnTheFieldOfAPassiveShelfTakesTheKeys) {
  x11_test::ForeignClient other;
  ASSERT_TRUE(other.ok());
  const Window editor = other.window(100, 100, 300, 200, "editor");
  xdotool(app_, {"windowactivate", "--sync", QString::number(editor)});
  ctl([](shelf::ShelfController& s, auto& cx) { s.show(false, cx); });
  ASSERT_TRUE(up());
  EXPECT_FALSE(window().is_active());
  const auto& view = shelf_.read(app_).view();
  const auto query = [&] { return view.read(app_).query(app_); };
  const auto key = [&](const char* name) {
    xdotool(app_, {"key", name});
    app_.run_until_idle();
  };

  // The field lies left of the pin button in the header.
  const kit::Point pin = on_screen("shelf-pin");
  xdotool(app_, {"mousemove", at(pin.x - 100), at(pin.y), "click", "1"});
  ASSERT_TRUE(wait_until(app_, [&] { return window().is_active(); }));
  xdotool(app_, {"type", "trip"});
  ASSERT_TRUE(wait_until(app_, [&] { return query() == "trip"; }));
  key("Escape");
  ASSERT_TRUE(wait_until(app_, [&] { return query().empty(); }));

  xdotool(app_, {"mousemove", at(on_screen("shelf-row-1").x), at(on_screen("shelf-row-1").y),
                 "click", "1"});
  ASSERT_TRUE(wait_until(app_, [&] {
    return view.read(app_).page().kind == shelf::ShelfPage::Kind::Inbox;
  }));
  key("Escape");
  ASSERT_TRUE(wait_until(app_, [&] {
    return view.read(app_).page().kind == shelf::ShelfPage::Kind::Rows;
  }));
  EXPECT_TRUE(shown());
  key("Escape");
  ASSERT_TRUE(wait_until(app_, [&] { return !shown(); }));
}

// A drag out asked for while no button is held cannot start, and says so at once.
TEST_F(X11Shelf, ADragOutWithoutAButtonHeldDoesNotStart) {
  ctl([](shelf::ShelfController& s, auto& cx) { s.show(false, cx); });
  ASSERT_TRUE(up());
  // Should a drag start anyway, it would wait for a click: one comes later.
  QTimer click;
  click.setSingleShot(true);
  QObject::connect(&click, &QTimer::timeout,
                   [] { QProcess::startDetached(QStringLiteral("xdotool"), {"click", "1"}); });
  click.start(x11_test::kPatienceMs / 4);
  EXPECT_FALSE(desktop::begin_drag_out(window(), app_, {desktop::DragUrl{"https://example.com/"}},
                                       std::nullopt));
}

}  // namespace
