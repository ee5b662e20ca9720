/*
 * Checks what a drag out of the window offers to other applications and how it is handed to the
 * platform. The first test looks only at the data made from a list of files and addresses; the
 * second starts drags in a test app and reads them back from the list its test platform keeps.
 */
#include "ui/desktop/drag_out.h"

#include <QImage>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "kit/platform.h"
#include "support/files.h"

namespace {

// An empty view, there only because a window needs an entity to draw.
struct Blank {
  kit::Element render(kit::Window&, kit::Context<Blank>&) { return kit::div().size_full(); }
};

TEST(DragOut, FilesAndAddressesForOtherApplications) {
  // The text that is no address and the empty file path must both drop out, without stopping the
  // good items around them.
  const kit::DragData data =
      desktop::drag_out_data({desktop::DragUrl{"https://a.example/x"},
                              desktop::DragFile{"/tmp/a.png"}, desktop::DragUrl{"not an address"},
                              desktop::DragFile{""}, desktop::DragUrl{"https://b.example/"}});
  EXPECT_EQ(data.file_paths, std::vector<std::string>{"/tmp/a.png"});
  EXPECT_EQ(data.urls, (std::vector<std::string>{"https://a.example/x", "https://b.example/"}));
  EXPECT_EQ(data.text, "https://a.example/x\nhttps://b.example/");
  ASSERT_EQ(data.formats.size(), 1u);
  EXPECT_EQ(data.formats[0].first, "text/x-moz-url");
  const std::string& moz = data.formats[0].second;
  // The bytes are UTF-16, two to a unit, hence the halved size. Each address appears twice because
  // the format pairs an address with a title, and here the address serves as both.
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.data()),
                               static_cast<qsizetype>(moz.size() / 2))
                .toStdString(),
            "https://a.example/x\nhttps://a.example/x\nhttps://b.example/\nhttps://b.example/");
  EXPECT_TRUE(desktop::drag_out_data({desktop::DragFile{""}}).empty());
}

TEST(DragOut, HandsTheDragToThePlatformWithA72PxPicture) {
  kit::App app(kit::AppOptions::for_testing());
  kit::Window& window = app.open_window({}, [](kit::Window&, kit::App& app) {
    return app.new_entity<Blank>([](kit::Context<Blank>&) { return Blank{}; });
  });
  test_support::TempDir tmp;
  // Twice as wide as high: fitted into 72 pixels it must become 72 by 36, keeping its shape.
  QImage thumb(300, 150, QImage::Format_RGB32);
  thumb.fill(Qt::blue);
  ASSERT_TRUE(thumb.save(QString::fromStdString((tmp / "t.png").string())));

  // With nothing to drag no drag starts, so the list below holds two drags and not three.
  EXPECT_FALSE(desktop::begin_drag_out(window, app, {}, std::nullopt));
  EXPECT_TRUE(desktop::begin_drag_out(window, app, {desktop::DragFile{"/tmp/a.png"}},
                                      (tmp / "t.png").string()));
  // A picture that can't be read doesn't stop the drag; it goes out with a null image.
  EXPECT_TRUE(desktop::begin_drag_out(window, app, {desktop::DragUrl{"https://a.example/"}},
                                      (tmp / "missing.png").string()));
  auto& drags = app.test_platform()->drags_out;
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[0].data.file_paths, std::vector<std::string>{"/tmp/a.png"});
  EXPECT_EQ(drags[0].image.size(), QSize(72, 36));
  EXPECT_EQ(drags[0].hotspot, (kit::Point{36, 36}));
  EXPECT_TRUE(drags[1].image.isNull());

  // A drag the platform could not start is answered as such.
  app.test_platform()->refuse_drags = true;
  EXPECT_FALSE(
      desktop::begin_drag_out(window, app, {desktop::DragFile{"/tmp/a.png"}}, std::nullopt));
  // `drags` is a reference to the platform's own list, so this sees its present state: the refused
  // drag was not added.
  EXPECT_EQ(drags.size(), 2u);
}

}  // namespace
