#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "ui/desktop/drop_target.h"
#include "x11_support.h"

namespace {

using x11_test::wait_until;
using x11_test::xdotool;

// The paths kit's own drop handling delivered to the window's content.
std::vector<std::string>& kit_dropped_paths() {
  static std::vector<std::string> paths;
  return paths;
}

struct DropSurface {
  kit::Element render(kit::Window&, kit::Context<DropSurface>&) {
    return kit::div().size_full().on_drop_paths([](const kit::ExternalPaths& e, kit::Window&,
                                                   kit::App&) { kit_dropped_paths() = e.paths; });
  }
};

// A library window on the real X server whose drag destination's messages are collected, and
// the drag helper (another X client) dragging onto it.
class X11Drop : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_dropped_paths().clear();
    kit::WindowOptions options;
    options.size = {300, 200};
    options.position = kit::Point{400, 300};
    window_ = &app_.open_window(options, [](kit::Window&, kit::App& app) {
      return app.new_entity<DropSurface>([](kit::Context<DropSurface>&) { return DropSurface{}; });
    });
    ASSERT_TRUE(wait_until(app_, [&] {
      QWindow* w = window_->qt_window()->windowHandle();
      return w && w->isExposed();
    }));
  }

  // Starts the helper with the MIME data `offered`, drags from it onto the window and gives the
  // payload of the Drop that ends the messages (nothing when the drop did not arrive). With
  // `to_kit`, the drop is expected to go to kit instead, and nothing is given.
  std::optional<desktop::drop::DropPayload> drag(const QStringList& offered, bool take_files,
                                                 bool to_kit = false) {
    auto got = collect(take_files);

    QProcess helper;
    helper.start(QStringLiteral(VELLORAN_DRAG_HELPER), offered);
    QByteArray out;
    const bool ready = wait_until(app_, [&] {
      out += helper.readAllStandardOutput();
      return out.contains("ready");
    });
    EXPECT_TRUE(ready);
    if (!ready) return std::nullopt;

    xdotool(app_, {"mousemove", "80", "80", "mousedown", "1", "mousemove", "120", "120"});
    for (int step = 0; step < 6; ++step) {
      xdotool(app_,
              {"mousemove", QString::number(450 + step * 10), QString::number(350 + step * 5)});
    }
    xdotool(app_, {"mouseup", "1"});
    const auto dropped = [&] {
      return !got->empty() && std::holds_alternative<desktop::drop::Drop>(got->back());
    };
    EXPECT_TRUE(wait_until(app_, [&] { return to_kit ? !kit_dropped_paths().empty() : dropped(); }))
        << got->size() << " messages";
    // The helper quits once the drop is finished on our side, which it only learns when the
    // data was read while the drop event ran.
    EXPECT_TRUE(wait_until(app_, [&] { return helper.state() == QProcess::NotRunning; }));
    out += helper.readAllStandardOutput();
    EXPECT_TRUE(out.contains("copied")) << helper.readAllStandardError().toStdString();
    if (to_kit) {
      EXPECT_TRUE(got->empty()) << got->size() << " messages";
    }
    if (!dropped()) return std::nullopt;
    EXPECT_TRUE(std::holds_alternative<desktop::drop::Entered>(got->front()));
    return std::get<desktop::drop::Drop>(got->back()).payload;
  }

  // The drag destination's messages, as they come.
  std::shared_ptr<std::vector<desktop::drop::NativeDrop>> collect(bool take_files) {
    auto got = std::make_shared<std::vector<desktop::drop::NativeDrop>>();
    app_.spawn([rx = *desktop::drop::install_with(*window_, take_files),
                got](kit::App&) mutable -> kit::Task {
          while (auto m = co_await rx.recv()) got->push_back(std::move(*m));
        })
        .detach();
    return got;
  }

  kit::App app_{kit::AppOptions::for_testing()};
  kit::Window* window_ = nullptr;
};

TEST_F(X11Drop, ALinkDraggedFromABrowserArrivesWithItsText) {
  // As Chromium offers a link. (Mozilla's "text/x-moz-url" cannot be offered from here: a Qt
  // drag source does not serve that type over X11.)
  const auto payload = drag({"text/uri-list=https://example.com/caf%C3%A9\r\n",
                             "text/plain=https://example.com/caf\u00e9",
                             "text/html=<a href=\"https://example.com/\">Caf\u00e9</a>"},
                            false);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->types, (std::vector<std::string>{"text/uri-list", "text/plain", "text/html"}));
  EXPECT_EQ(payload->url, "https://example.com/caf%C3%A9");
  EXPECT_EQ(payload->text, "https://example.com/caf\u00e9");
  EXPECT_EQ(payload->html, "<a href=\"https://example.com/\">Caf\u00e9</a>");
  EXPECT_TRUE(payload->paths.empty());
  EXPECT_FALSE(payload->image);
}

TEST_F(X11Drop, APictureAndAFileArriveWhole) {
  test_support::TempDir dir;
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
  test_support::write_file(dir / "red.png", std::string_view(png.constData(), png.size()));

  const auto picture = drag({"image/png=@" + QString::fromStdString((dir / "red.png").string()),
                             "text/uri-list=https://example.com/red.png\r\n"},
                            false);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->url, "https://example.com/red.png");
  ASSERT_TRUE(picture->image);
  EXPECT_EQ(*picture->image, std::vector<uint8_t>(png.begin(), png.end()));

  // A library window leaves files to kit; the shelf and the rail take them.
  const QStringList file_drag{"text/uri-list=file:///tmp/notes%20caf%C3%A9.txt\r\n"};
  EXPECT_FALSE(drag(file_drag, false, true));
  EXPECT_EQ(kit_dropped_paths(), std::vector<std::string>{"/tmp/notes caf\u00e9.txt"});
  const auto file = drag(file_drag, true);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->paths, std::vector<std::string>{"/tmp/notes caf\u00e9.txt"});
  EXPECT_FALSE(file->url);
}

}  // namespace

namespace {

// A link dragged from a browser that is no Qt program offers Mozilla's link type, which Qt's
// X11 layer hands over as the address alone: the title still arrives.
TEST_F(X11Drop, ALinkFromABrowserKeepsItsTitle) {
  auto got = collect(false);
  const kit::Point at = window_->frame().center();
  QProcess source;
  source.start(QStringLiteral(VELLORAN_XDND_SOURCE),
               {QString::number(window_->qt_window()->winId()),
                QString::number(static_cast<int>(at.x)), QString::number(static_cast<int>(at.y)),
                "text/x-moz-url=utf16le:https://example.com/caf%C3%A9\nCaf\u00e9 au lait",
                "text/plain=https://example.com/caf\u00e9",
                "text/html=<a href=\"https://example.com/caf%C3%A9\">Caf\u00e9 au lait</a>",
                "text/_moz_htmlinfo=0,0"});
  ASSERT_TRUE(wait_until(app_, [&] { return source.state() == QProcess::NotRunning; }));
  EXPECT_EQ(source.readAllStandardOutput().trimmed(), "finished copy")
      << source.readAllStandardError().toStdString();
  ASSERT_TRUE(wait_until(app_, [&] {
    return !got->empty() && std::holds_alternative<desktop::drop::Drop>(got->back());
  }));
  const auto& payload = std::get<desktop::drop::Drop>(got->back()).payload;
  EXPECT_EQ(payload.url, "https://example.com/caf%C3%A9");
  EXPECT_EQ(payload.url_name, "Caf\u00e9 au lait");
  EXPECT_EQ(payload.text, "https://example.com/caf\u00e9");
}

}  // namespace
