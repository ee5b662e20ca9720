/*
 * Copies a picture and a note to the clipboard in one write, then reads each format back through
 * xclip, a separate process, so the data has to cross the X selection.
 */
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "kit/platform.h"
#include "support/files.h"
#include "ui/desktop/pasteboard.h"
#include "x11_support.h"

namespace {

std::string xclip(kit::App& app, const char* target) {
  return x11_test::run(app, QStringLiteral("xclip"),
                       {"-selection", "clipboard", "-o", "-t", QString::fromLatin1(target)});
}

TEST(X11Pasteboard, OtherProgramsReadACopiedPictureAndNote) {
  kit::App app(kit::AppOptions::for_testing());
  test_support::TempDir tmp;
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  test_support::write_file(tmp / "green.png", png.toStdString());
  const std::string path = (tmp / "green.png").string();

  auto platform = kit::make_qt_platform();
  ASSERT_TRUE(desktop::write_pasteboard(
                  {desktop::CopyPicture{path, "image/png"}, desktop::CopyNote{"a note"}}, *platform)
                  .ok());

  // TARGETS is the X selection's own list of offered formats; the substring search below also
  // accepts a longer name, such as text/plain;charset=utf-8 for text/plain.
  const std::string targets = xclip(app, "TARGETS");
  for (const char* type :
       {"image/png", "text/uri-list", "text/plain", "x-special/gnome-copied-files"}) {
    EXPECT_NE(targets.find(type), std::string::npos) << type << " in " << targets;
  }
  // Byte equality with the file's content: a picture encoded anew with other bytes would fail
  // here.
  EXPECT_EQ(xclip(app, "image/png"), png.toStdString());
  EXPECT_EQ(xclip(app, "text/plain"), "a note");
  EXPECT_NE(xclip(app, "text/uri-list").find("file://" + path), std::string::npos);
  // Exact match: the verb, one newline, then the URI, with no newline at the end.
  EXPECT_EQ(xclip(app, "x-special/gnome-copied-files"), "copy\nfile://" + path);
}

}  // namespace
