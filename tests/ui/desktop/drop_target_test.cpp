/*
 * Feeds simulated Qt drags to a window and checks the messages that its native drop target sends.
 * The tests install the target, gather its messages in a detached coroutine, send drag events and
 * then run the app until idle, because the gathered vector fills only while the coroutine runs.
 * The order of messages is compared as a string with one letter for each message. File drops can
 * also go to the kit's own listener on the view, which records them so that a test can tell which
 * of the two paths took a file.
 */
#include "ui/desktop/drop_target.h"

#include <gtest/gtest.h>
#include <QMainWindow>

#include "kit/app.h"
#include "ui/native_drag.h"

namespace {

using desktop::drop::NativeDrop;
using test_support::drag_drop;
using test_support::drag_enter;
using test_support::drag_leave;
using test_support::drag_move;

struct DropSurface {
  std::vector<std::string> kit_drops;  // what kit's own path drops delivered
  // The element fills the window, and its id lets a test look up its bounds and aim a drop at its
  // centre.
  kit::Element render(kit::Window&, kit::Context<DropSurface>& cx) {
    return kit::div().id("blank").size_full().on_drop_paths(
        cx.listener([](DropSurface& self, const kit::ExternalPaths& e, kit::Window&,
                       kit::Context<DropSurface>&) {
          for (const auto& p : e.paths) self.kit_drops.push_back(p);
        }));
  }
};

class DropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::WindowOptions options;
    options.size = {400, 300};
    // The root builder keeps the entity in view_, so a test can later read what the kit's listener
    // recorded.
    window_ = &app_.open_window(options, [this](kit::Window&, kit::App& app) {
      view_ = app.new_entity<DropSurface>([](kit::Context<DropSurface>&) { return DropSurface{}; });
      return view_;
    });
    // Draws one frame before a test sends drags or asks for the bounds of "blank".
    window_->draw_frame();
  }
  // Collects the messages of a receiver as they arrive.
  std::shared_ptr<std::vector<NativeDrop>> collect(channel::Receiver<NativeDrop> rx) {
    auto got = std::make_shared<std::vector<NativeDrop>>();
    // The coroutine's lambda and the test share ownership of the vector, so it stays valid
    // whichever of them goes first.
    app_.spawn([rx, got](kit::App&) mutable -> kit::Task {
          while (auto m = co_await rx.recv()) got->push_back(std::move(*m));
          got->push_back(desktop::drop::Exited{});  // the stream's end, told apart by count
        })
        .detach();
    return got;
  }
  static std::string kinds(const std::vector<NativeDrop>& messages) {
    std::string out;
    // The letters follow the order of the variant's alternatives: index 1 is Over and gives O,
    // index 3 is Drop and gives D. Reordering the variant means reordering this literal.
    for (const auto& m : messages) out += "EOXD"[m.index()];
    return out;
  }

  kit::App app_{kit::AppOptions::for_testing()};
  kit::Window* window_ = nullptr;
  kit::Entity<DropSurface> view_;
};

// The caller owns the result. The address is set both as a URI list and as plain text, because the
// test expects the payload's url and text to be filled.
QMimeData* link_mime() {
  auto* mime = new QMimeData();
  mime->setData("text/uri-list", "https://example.com/\r\n");
  mime->setText("https://example.com/");
  return mime;
}

// The caller owns the result. Only the path string is compared, so no such file has to exist.
QMimeData* file_mime() {
  auto* mime = new QMimeData();
  mime->setData("text/uri-list", "file:///tmp/dropped.png\r\n");
  return mime;
}

TEST_F(DropTargetTest, ALinkEntersMovesAndDrops) {
  auto got = collect(*desktop::drop::install_with(*window_, false));
  std::unique_ptr<QMimeData> mime(link_mime());
  EXPECT_TRUE(drag_enter(*window_, *mime, {10, 20}).accepted);
  EXPECT_EQ(drag_move(*window_, *mime, {30, 40}).action, Qt::CopyAction);
  const auto dropped = drag_drop(*window_, *mime, {50, 60});
  EXPECT_TRUE(dropped.accepted);
  app_.run_until_idle();

  // Entering gives E and O, the move gives O, and the drop gives O and then D. Index 2 is
  // therefore the move's Over at 30, 40, and index 4 is the Drop.
  ASSERT_EQ(kinds(*got), "EOOOD");
  const auto& over = std::get<desktop::drop::Over>((*got)[2]);
  EXPECT_EQ(over.x, 30);
  EXPECT_EQ(over.y, 40);
  const auto& payload = std::get<desktop::drop::Drop>((*got)[4]).payload;
  EXPECT_EQ(payload.url, "https://example.com/");
  EXPECT_EQ(payload.text, "https://example.com/");
}

TEST_F(DropTargetTest, FilesStayWithKitUnlessTheWindowTakesThem) {
  auto got = collect(*desktop::drop::install_with(*window_, false));
  std::unique_ptr<QMimeData> mime(file_mime());
  const QPointF at = window_->element_bounds("blank")->center().to_qt();
  drag_enter(*window_, *mime, at);
  drag_drop(*window_, *mime, at);
  app_.run_until_idle();
  // With false, a file drag sends nothing at all to the native stream, not even the message for
  // entering.
  EXPECT_EQ(kinds(*got), "");
  EXPECT_EQ(view_.read(app_).kit_drops, std::vector<std::string>{"/tmp/dropped.png"});

  // The shelf and the rail take files too.
  auto taken = collect(*desktop::drop::install_with(*window_, true));
  drag_enter(*window_, *mime, at);
  drag_drop(*window_, *mime, at);
  app_.run_until_idle();
  // Without a move between them, entering gives E and O and dropping gives O and D, which puts the
  // Drop at index 3.
  ASSERT_EQ(kinds(*taken), "EOOD");
  EXPECT_EQ(std::get<desktop::drop::Drop>((*taken)[3]).payload.paths,
            std::vector<std::string>{"/tmp/dropped.png"});
  // The one entry is from the first half. With true, the file goes to the native stream alone and
  // is not delivered a second time through the kit.
  EXPECT_EQ(view_.read(app_).kit_drops.size(), 1u);
}

TEST_F(DropTargetTest, TheAcceptanceTestDecidesWhereADropLands) {
  auto got = collect(*desktop::drop::install_with(*window_, false));
  // Accepts points left of x = 100 only, so 10 and 20 pass and 200 is refused.
  desktop::drop::set_hit_test(*window_, [](float x, float) { return x < 100; });
  std::unique_ptr<QMimeData> mime(link_mime());
  drag_enter(*window_, *mime, {10, 10});
  EXPECT_FALSE(drag_move(*window_, *mime, {200, 10}).accepted);
  EXPECT_TRUE(drag_move(*window_, *mime, {20, 10}).accepted);
  EXPECT_FALSE(drag_drop(*window_, *mime, {200, 10}).accepted);
  app_.run_until_idle();
  // Refused points still report Over: E and O for entering, one O for each of the two moves, and
  // one O for the refused drop.
  EXPECT_EQ(kinds(*got), "EOOOO");  // no Drop

  // Takes the hit test away, so that the answers below depend on the accepting flag alone.
  desktop::drop::set_hit_test(*window_, nullptr);
  desktop::drop::set_accepting(*window_, false);
  EXPECT_EQ(desktop::drop::drag_operation(*window_, 1, 1), desktop::drop::DragOperation::None);
  desktop::drop::set_accepting(*window_, true);
  EXPECT_EQ(desktop::drop::drag_operation(*window_, 1, 1), desktop::drop::DragOperation::Copy);
}

TEST_F(DropTargetTest, LeavingAndInstallingAgain) {
  auto first = collect(*desktop::drop::install_with(*window_, false));
  std::unique_ptr<QMimeData> mime(link_mime());
  drag_enter(*window_, *mime, {10, 10});
  drag_leave(*window_);
  drag_leave(*window_);  // a second leave has no drag to end
  app_.run_until_idle();
  EXPECT_EQ(kinds(*first), "EOX");

  auto second = collect(*desktop::drop::install_with(*window_, false));
  app_.run_until_idle();
  EXPECT_EQ(kinds(*first), "EOXX");  // its stream ended
  drag_enter(*window_, *mime, {10, 10});
  app_.run_until_idle();
  // The new drag adds nothing to the first list, which keeps its four entries; only the latest
  // receiver hears of it.
  EXPECT_EQ(kinds(*first).size(), 4u);
  EXPECT_EQ(kinds(*second), "EO");
}

// The filter is found among the surface's children by its own type: another object there does
// not pass for it, also when the window was told about drops before the filter went in.
TEST_F(DropTargetTest, AnotherChildOfTheSurfaceIsNotTakenForTheFilter) {
  QWidget* surface = window_->qt_window()->centralWidget();
  ASSERT_NE(surface, nullptr);
  new QObject(surface);  // owned by the surface
  // This call has to come before install_with: it runs while the surface has a plain QObject as a
  // child and the test has installed no filter yet.
  desktop::drop::set_accepting(*window_, true);
  auto got = collect(*desktop::drop::install_with(*window_, false));
  std::unique_ptr<QMimeData> mime(link_mime());
  EXPECT_TRUE(drag_enter(*window_, *mime, {10, 10}).accepted);
  EXPECT_TRUE(drag_drop(*window_, *mime, {10, 10}).accepted);
  app_.run_until_idle();
  EXPECT_EQ(kinds(*got), "EOOD");
}

}  // namespace
