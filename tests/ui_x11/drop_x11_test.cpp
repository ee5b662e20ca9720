#include <QMainWindow>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include "ui/desktop/drop_target.h"
#include "x11_support.h"

namespace {

using x11_test::wait_until;
using x11_test::xdotool;

struct Blank {
  kit::Element render(kit::Window&, kit::Context<Blank>&) { return kit::div().size_full(); }
};

TEST(X11Drop, ALinkDraggedFromAnotherProgramArrivesThroughTheChannel) {
  kit::App app(kit::AppOptions::for_testing());
  kit::WindowOptions options;
  options.size = {300, 200};
  options.position = kit::Point{400, 300};
  kit::Window& window = app.open_window(options, [](kit::Window&, kit::App& app) {
    return app.new_entity<Blank>([](kit::Context<Blank>&) { return Blank{}; });
  });
  ASSERT_TRUE(wait_until(app, [&] {
    QWindow* w = window.qt_window()->windowHandle();
    return w && w->isExposed();
  }));
  auto got = std::make_shared<std::vector<macos_drop::NativeDrop>>();
  app.spawn([rx = *macos_drop::install_with(window, false), got](kit::App&) mutable -> kit::Task {
       while (auto m = co_await rx.recv()) got->push_back(std::move(*m));
     })
      .detach();

  QProcess helper;
  helper.start(QStringLiteral(VELLORAN_DRAG_HELPER),
               {"text/x-moz-url=utf16:https://example.com/caf\u00e9\nCaf\u00e9 \u2014 Example",
                "text/plain=https://example.com/caf\u00e9"});
  ASSERT_TRUE(wait_until(app, [&] { return helper.readAllStandardOutput().contains("ready"); }));

  xdotool(app, {"mousemove", "80", "80", "mousedown", "1", "mousemove", "120", "120"});
  for (int step = 0; step < 6; ++step) {
    xdotool(app, {"mousemove", QString::number(450 + step * 10), QString::number(350 + step * 5)});
  }
  xdotool(app, {"mouseup", "1"});
  const auto dropped = [&] {
    return !got->empty() && std::holds_alternative<macos_drop::Drop>(got->back());
  };
  ASSERT_TRUE(wait_until(app, dropped)) << got->size() << " messages";
  ASSERT_TRUE(wait_until(app, [&] { return helper.state() == QProcess::NotRunning; }));
  EXPECT_TRUE(helper.readAllStandardOutput().contains("copied"))
      << helper.readAllStandardError().toStdString();

  EXPECT_TRUE(std::holds_alternative<macos_drop::Entered>(got->front()));
  const auto& payload = std::get<macos_drop::Drop>(got->back()).payload;
  // Qt offers Mozilla's link type as a uri-list.
  EXPECT_EQ(payload.types, (std::vector<std::string>{"text/uri-list", "text/plain"}));
  // The dropped data itself is not checked here: under Xvfb the helper (a Qt drag source)
  // does not answer the selection requests for it, so every field comes back empty. The
  // fields are read from the same MIME data as in DropMime (tests/ui/desktop).
}

}  // namespace
