/*
 * Checks how copied entries become clipboard contents: the formats offered and their order, the
 * list of files and the plain text. Pictures are encoded in memory, written to the fixture's
 * temporary folder and handed over by path. Two tests look only at the contents that are built,
 * while the last one writes to a test platform that records writes and can be told to refuse them.
 */
#include "ui/desktop/pasteboard.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "library/ingest_test_support.h"
#include "support/files.h"

namespace {

using desktop::CopyEntry;

// Encodes a real 3 by 2 image, since a picture that has to be converted to PNG must be decodable.
// The format is the name of a Qt image writer.
std::string picture_bytes(const char* format) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out.toStdString();
}

// Keeps the order of the formats, which the tests compare along with the names.
std::vector<std::string> types_of(const kit::ClipboardWrite& w) {
  std::vector<std::string> out;
  for (const auto& [type, bytes] : w.formats) out.push_back(type);
  return out;
}

class Pasteboard : public ::testing::Test {
 protected:
  test_support::TempDir tmp_;
  std::string file(const std::string& name, const std::string& bytes) {
    test_support::write_file(tmp_ / name, bytes);
    return (tmp_ / name).string();
  }
};

TEST_F(Pasteboard, APictureAndANote) {
  const std::string png = picture_bytes("PNG");
  const std::string path = file("a b.png", png);
  auto w = desktop::pasteboard_contents({desktop::CopyPicture{path, "image/png"},
                                         desktop::CopyNote{"a note"},
                                         desktop::CopyLink{"https://example.com/", "Example"}});
  ASSERT_TRUE(w.ok()) << w.error().full();
  // The note adds no format of its own and shows up only in the plain text.
  EXPECT_EQ(types_of(*w), (std::vector<std::string>{"image/png", "text/x-moz-url",
                                                    "x-special/gnome-copied-files"}));
  EXPECT_EQ(w->formats[0].second, png);
  // Browsers' own link format: address and title in UTF-16.
  const std::u16string link = u"https://example.com/\nExample";
  // Compares raw UTF-16 units in the machine's byte order, with no byte order mark: 20 characters
  // of address, a newline and 7 of title make 28 units, or 56 bytes.
  EXPECT_EQ(w->formats[1].second,
            std::string(reinterpret_cast<const char*>(link.data()), link.size() * 2));
  // The space in the name is escaped as %20 in this URI, while file_paths keeps the plain path.
  EXPECT_EQ(w->formats[2].second, "copy\nfile://" + (tmp_ / "a%20b.png").string());
  EXPECT_EQ(w->file_paths, std::vector<std::string>{path});
  // A link is pasted as its address, never its title.
  EXPECT_EQ(w->text, "a note\nhttps://example.com/");
}

TEST_F(Pasteboard, PicturesOtherApplicationsRarelyReadGetAPngCopy) {
  struct Case {
    const char* type;
    std::string bytes;
    std::vector<std::string> types;
  };
  // TIFF is replaced by PNG, BMP is offered next to a PNG copy, and JPEG goes out as it is. The
  // WebP bytes are no picture and still pass, so that type is handed on without being decoded.
  const Case cases[] = {
      {"image/tiff", ingest_test::tiff(2, 2), {"image/png"}},
      {"image/bmp", picture_bytes("BMP"), {"image/bmp", "image/png"}},
      {"image/jpeg", picture_bytes("JPEG"), {"image/jpeg"}},
      {"image/webp", "not really a picture", {"image/webp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The name has no extension, so the entry's type does not come from the path.
    const std::string path = file("picture", c.bytes);
    // Only the first picture's bytes are written; every file is listed.
    auto w = desktop::pasteboard_contents({desktop::CopyPicture{path, c.type},
                                           desktop::CopyPicture{path, "image/png"},
                                           desktop::CopyFile{"/tmp/video.mp4"}});
    ASSERT_TRUE(w.ok());
    auto types = c.types;
    types.push_back("x-special/gnome-copied-files");
    EXPECT_EQ(types_of(*w), types);
    if (types.front() == "image/png") {
      // For TIFF the first format is the converted copy, so its bytes must start with the PNG
      // signature and not with the source file's header.
      EXPECT_TRUE(w->formats[0].second.starts_with("\x89PNG"));
    }
    // The first two entries share one path and both count: duplicates are not merged.
    EXPECT_EQ(w->file_paths.size(), 3u);
  }
}

TEST_F(Pasteboard, AnUnreadablePictureLeavesTheClipboardAlone) {
  kit::TestPlatform platform;
  // One missing file fails the whole copy, so the readable note before it is not written either.
  auto status = desktop::write_pasteboard(
      {desktop::CopyNote{"x"}, desktop::CopyPicture{(tmp_ / "gone.png").string(), "image/png"}},
      platform);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().full().find("gone.png"), std::string::npos);
  EXPECT_TRUE(platform.clipboard_writes.empty());

  // An empty copy still clears the clipboard.
  ASSERT_TRUE(desktop::write_pasteboard({}, platform).ok());
  // A clipboard that takes nothing is an error, not a copy.
  platform.refuse_clipboard_writes = true;
  status = desktop::write_pasteboard({desktop::CopyNote{"x"}}, platform);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().full(), "the pasteboard refused the items");
  platform.refuse_clipboard_writes = false;
  // Only the empty copy was recorded; the failed one and the refused one left no entry.
  ASSERT_EQ(platform.clipboard_writes.size(), 1u);
  EXPECT_TRUE(platform.clipboard_writes[0].formats.empty());
  EXPECT_TRUE(platform.clipboard_writes[0].text.empty());
}

}  // namespace
