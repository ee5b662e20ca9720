/*
 * Checks how dropped or pasted content becomes a `DropPayload`. A table runs `first_image` over
 * HTML snippets, each giving an address, decoded bytes or `NoImage`. The other tests go through
 * `payload_from`, with content filled in by hand, with none, and with content that
 * `content_from_mime` reads from a Qt MIME object.
 */
#include "ui/model/drop_payload.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include "kit/platform.h"

namespace {

using drop::FirstImage;
using drop::NoImage;
using Bytes = std::vector<uint8_t>;

TEST(FirstImage, ReadsTheFirstImgSource) {
  struct Case {
    const char* html;
    FirstImage found;
  };
  // The rows pin the edges: tag and attribute names match in any case, `&amp;` is decoded, the
  // first of two pictures wins, and `data-src`, a relative address or an unclosed tag gives
  // nothing.
  const Case cases[] = {
      {"<p><img alt=\"a\" src=\"https://x.example/a.png?a=1&amp;b=2\"></p>",
       std::string("https://x.example/a.png?a=1&b=2")},
      {"<IMG SRC='http://x.example/B.PNG'>", std::string("http://x.example/B.PNG")},
      {"<img src=https://x.example/c.png width=3>", std::string("https://x.example/c.png")},
      {"<img src=https://x.example/d.png>", std::string("https://x.example/d.png")},
      {"<img src=\"https://a/1.png\"><img src=\"https://b/2.png\">",
       std::string("https://a/1.png")},
      // "ab" in standard and URL-safe Base64, with white space and padding.
      {"<img src=\"data:image/png;base64,YW I=\">", Bytes{'a', 'b'}},
      {"<img src=\"data:image/png;base64,-_8=\">", Bytes{0xFB, 0xFF}},
      {"<img src=\"data:image/png;base64,YW*I=\">", NoImage{}},
      {"<img src=\"data:image/svg+xml,<svg/>\">", NoImage{}},
      {"<img src=\"/relative/picture.png\">", NoImage{}},
      {"<img src=\"http:/\">", NoImage{}},
      {"<img alt=\"x\"> src=\"https://x.example/e.png\"", NoImage{}},
      {"<img data-src=\"https://x.example/f.png\">", NoImage{}},
      {"<p>no picture</p>", NoImage{}},
      {"<img src=\"https://x.example/unclosed.png", NoImage{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(drop::first_image(c.html), c.found);
  }
}

TEST(DropPayload, TakesItsFieldsFromExternalContent) {
  kit::ExternalContent content;
  // JPEG is offered before PNG, yet the payload must carry the PNG bytes, so the choice doesn't
  // follow the order offered.
  content.formats = {"text/uri-list", "image/jpeg", "image/png", "text/plain"};
  content.entries = {
      kit::ClipboardEntry::of_paths({"/a/b.png"}), kit::ClipboardEntry::of_picture("jpeg!", "jpeg"),
      kit::ClipboardEntry::of_picture("png!", "png"), kit::ClipboardEntry::of_text("hello")};
  content.html = "<b>x</b>";
  content.url = "https://example.com/";
  drop::DropPayload payload = drop::payload_from(content);
  EXPECT_EQ(payload.paths, std::vector<std::string>{"/a/b.png"});
  EXPECT_EQ(payload.types, content.formats);
  EXPECT_EQ(payload.url, "https://example.com/");
  EXPECT_EQ(payload.text, "hello");
  EXPECT_EQ(payload.html, "<b>x</b>");
  EXPECT_EQ(payload.image, (Bytes{'p', 'n', 'g', '!'}));

  // Content with nothing in it leaves the optional fields unset rather than set to empty values.
  drop::DropPayload empty = drop::payload_from(kit::ExternalContent{});
  EXPECT_TRUE(empty.paths.empty());
  EXPECT_FALSE(empty.url || empty.text || empty.html || empty.image);
}

TEST(DropPayload, PastedPathsKeepTheirBytes) {
  // File names are bytes: one in Latin-1 is no UTF-8, and must reach the import unchanged.
  QMimeData mime;
  // `%E9` must become the single byte 0xE9 and `%20` a space; going through a UTF-8 string would
  // alter the first, and the path would no longer name the file.
  mime.setData("text/uri-list", "file:///tmp/caf%E9%20x.png\r\nfile:///tmp/plain.png\r\n");
  drop::DropPayload payload = drop::payload_from(kit::content_from_mime(mime));
  EXPECT_EQ(payload.paths, (std::vector<std::string>{"/tmp/caf\xe9 x.png", "/tmp/plain.png"}));
}

}  // namespace
