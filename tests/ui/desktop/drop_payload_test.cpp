/*
 * Checks how dropped data becomes a DropPayload, from the small parsers up to the whole. The first
 * tests call first_image, decode_text and split_moz_url on tables of inputs and results. The
 * DropMime tests then fill a QMimeData as an application would and read it with payload_from_mime,
 * for the contents, and drag_kinds, for the sort of drag.
 */
#include "ui/desktop/drop_payload.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include "ui/desktop/drop_mime.h"

namespace {

using desktop::drop::DropPayload;
using desktop::drop::HtmlImage;
using Bytes = std::vector<uint8_t>;
using Found = std::optional<HtmlImage>;

TEST(FirstImage, ReadsTheFirstImgSource) {
  struct Case {
    const char* html;
    Found found;
  };
  // A result is an address, decoded bytes or nothing. Empty base64 data gives empty bytes, which
  // differs from nothing. Quoted, YW I= loses its space and decodes to "ab"; unquoted, the value
  // stops at the space, and YW alone gives "a". The characters - and _ of the URL-safe alphabet
  // are accepted, but a * spoils the whole value. Relative addresses give nothing, and so does a
  // src outside the tag or inside another attribute's name.
  const Case cases[] = {
      {"<P><IMG ALT=\"a\" SRC=\"https://x.example/a.png?a=1&amp;b=2&amp;c\"></P>",
       HtmlImage(std::string("https://x.example/a.png?a=1&b=2&c"))},
      {"<img src='http://x.example/B.PNG'>", HtmlImage(std::string("http://x.example/B.PNG"))},
      {"<img src=https://x.example/c.png width=3>",
       HtmlImage(std::string("https://x.example/c.png"))},
      {"<img src=\"https://a/1.png\"><img src=\"https://b/2.png\">",
       HtmlImage(std::string("https://a/1.png"))},
      // An unclosed quote runs to the end of the tag.
      {"<img src=\"https://x.example/open.png>rest",
       HtmlImage(std::string("https://x.example/open.png"))},
      // Base64 with a space and padding skipped; unquoted, the value ends at white space.
      {"<img src=\"data:image/png;base64,YW I=\">", HtmlImage(Bytes{'a', 'b'})},
      {"<img src=data:image/png;base64,YWI= alt=x>", HtmlImage(Bytes{'a', 'b'})},
      {"<img src=data:image/png;base64,YW I=>", HtmlImage(Bytes{'a'})},
      {"<img src=\"data:image/png;base64,-_8=\">", HtmlImage(Bytes{0xFB, 0xFF})},
      {"<img src=\"data:image/gif;base64,\">", HtmlImage(Bytes{})},
      {"<img src=\"data:image/png;base64,YW*I=\">", std::nullopt},
      {"<img src=\"data:image/svg+xml,<svg/>\">", std::nullopt},
      {"<img src=\"//x.example/protocol-relative.png\">", std::nullopt},
      {"<img src=\"/relative/picture.png\">", std::nullopt},
      {"<img src=\"http:/\">", std::nullopt},
      {"<img alt=\"x\"> src=\"https://x.example/e.png\"", std::nullopt},
      {"<img data-src=\"https://x.example/f.png\">", std::nullopt},
      {"<img\tsrc=\"https://x.example/tab.png\">", std::nullopt},
      {"<p>no picture</p>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(desktop::drop::first_image(c.html), c.found);
  }
}

// Writes each UTF-16 unit low byte first after the byte order mark, so U+00E9 becomes E9 00. A
// character beyond U+FFFF is already two units in a QString and needs no special care.
QByteArray utf16le_with_bom(const QString& text) {
  QByteArray out("\xFF\xFE", 2);
  for (QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

// Cuts off the two bytes of the mark, for the form that Firefox offers.
QByteArray utf16le(const QString& text) {
  return utf16le_with_bom(text).mid(2);
}

TEST(DropText, DecodesUtf8AndUtf16) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, where a plain literal would end at the first one. A literal
  // is split where a letter such as "a" follows a hex escape, which would otherwise swallow it as
  // another digit. In the surrogate pair, = is the byte 3D, so the units are D83D and DE00, which
  // make U+1F600. Broken input gives the replacement character EF BF BD and does not fail.
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9", "caf\xEF\xBF\xBD"},                  // broken UTF-8
      {"\xFF\xFEh\0i\0"s, "hi"},                       // little-endian mark
      {"\xFE\xFF\0h\0i"s, "hi"},                       // big-endian mark
      {"h\0i\0"s, "hi"},                               // Firefox: no mark, little-endian
      {"\0h\0i"s, "hi"},                               // no mark, big-endian
      {"\0c\0a\0f\0\xE9"s, "caf\xC3\xA9"},              // no mark, big-endian, past ASCII
      {"c\0a\0f\0\xE9\0"s, "caf\xC3\xA9"},              // no mark, little-endian, past ASCII
      {"\xFF\xFE\xFF\xFEh\0"s, "h"},                   // a second mark is dropped too
      {"\xFF\xFE=\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"\xFF\xFE\x00\xDE"
       "a\0"s,
       "\xEF\xBF\xBD"
       "a"},                               // a lone low surrogate
      {"\xFF\xFE=\xD8"s, "\xEF\xBF\xBD"},  // a high surrogate at the end
      {"\xFF\xFEh\0i"s, "h\xEF\xBF\xBD"},  // an odd last byte
      {"\xFF\xFE", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::drop::decode_text(c.bytes), c.text) << c.bytes;
}

// Without a mark, the zero bytes across the whole text tell UTF-16 and its order, not the
// first two bytes.
TEST(DropText, UnmarkedUtf16IsToldFromTheZeroBytesAcrossTheText) {
  using namespace std::string_literals;
  // In the little-endian U+0100 case the zeros lie at offsets 0, 3 and 5: two at odd offsets
  // against one at an even offset, so the high bytes come second, although the text starts with a
  // zero. The big-endian case mirrors it. With as many zeros on each side there is no order to
  // choose, and the bytes stay as they are.
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8 with a zero byte second", "a\0bc"s, "a\0bc"s},
      {"UTF-8 with a zero byte first", "\0abc"s, "\0abc"s},
      {"little-endian, U+0100 first", "\0\1b\0c\0"s, "\u0100bc"},
      {"big-endian, U+0100 first", "\1\0\0b\0c"s, "\u0100bc"},
      {"little-endian, mostly another script", "h\0\xE5\x65\x2C\x67"s, "h\xE6\x97\xA5\xE6\x9C\xAC"},
      {"big-endian, mostly another script", "\0h\x65\xE5\x67\x2C"s, "h\xE6\x97\xA5\xE6\x9C\xAC"},
      {"as many zero bytes on each side", "\0\x01\x01\0"s, "\0\x01\x01\0"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop::drop::decode_text(c.bytes), c.text) << c.what;
  }
}

TEST(DropText, SplitsAFirefoxLink) {
  // The first line is the address and the second the title; further lines are ignored and carriage
  // returns dropped. No second line means no title, while an empty second line means an empty
  // title.
  struct Case {
    const char* text;
    const char* url;
    std::optional<std::string> title;
  } cases[] = {
      {"https://a.example/\r\nA page\r\nmore", "https://a.example/", "A page"},
      {"https://a.example/", "https://a.example/", std::nullopt},
      {"https://a.example/\n", "https://a.example/", ""},
      {"\r\n\r", "", ""},
  };
  for (const auto& c : cases) {
    const auto moz = desktop::drop::split_moz_url(c.text);
    EXPECT_EQ(moz.url, c.url) << c.text;
    EXPECT_EQ(moz.title, c.title) << c.text;
  }
}

TEST(DropMime, ReadsWhatApplicationsOffer) {
  // `data` is what the source offers, type by type; `expected` is the payload at the drop, and
  // `kinds` says whether a type is known and whether there are files.
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> data;
    DropPayload expected;
    desktop::drop::DragKinds kinds;
  };
  DropPayload firefox;
  firefox.url = "https://example.com/caf%C3%A9?q=1";
  // The title comes from the second line of the Mozilla link, decoded from UTF-16 without a mark.
  firefox.url_name = "Caf\xC3\xA9 \xE2\x80\x94 Example";
  firefox.html = "<a href=\"https://example.com/\">Caf\xC3\xA9</a>";
  firefox.text = "https://example.com/caf%C3%A9?q=1";
  DropPayload files;
  // %E9 becomes the single byte E9, which is not valid UTF-8: a path is kept as bytes, not
  // repaired as text would be. The comment line in the list gives no path.
  files.paths = {"/tmp/a b.png", "/tmp/caf\xE9.txt"};
  files.text = "/tmp/a b.png";
  DropPayload pictures;
  // The offered PNG is empty, so the TIFF bytes after it are taken. They hold a zero, which is why
  // the QByteArray below is given its length.
  pictures.image = Bytes{'I', 'I', '*', 0};
  // Expected for white space alone as well as for an unknown type. The two differ in kinds: blank
  // text is still a known type, although nothing comes of the drop.
  DropPayload blank;

  const Case cases[] = {
      {"firefox link",
       {{"text/x-moz-url", utf16le("https://example.com/caf%C3%A9?q=1\nCaf\u00e9 \u2014 Example")},
        {"text/html", utf16le_with_bom("<a href=\"https://example.com/\">Caf\u00e9</a>")},
        {"text/plain", "https://example.com/caf%C3%A9?q=1"}},
       firefox,
       {true, false}},
      {"file manager",
       {{"text/uri-list", "file:///tmp/a%20b.png\r\n# comment\r\nfile:///tmp/caf%E9.txt\r\n"},
        {"text/plain", "/tmp/a b.png"}},
       files,
       {true, true}},
      {"empty png and tiff",
       {{"image/png", ""}, {"image/tiff", QByteArray("II*\0", 4)}},
       pictures,
       {true, false}},
      {"blank text", {{"text/plain", " \n\t "}}, blank, {true, false}},
      {"unknown type", {{"application/x-other", "x"}}, blank, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData mime;
    std::vector<std::string> types;
    for (const auto& [type, bytes] : c.data) {
      mime.setData(type, bytes);
      types.push_back(type.toStdString());
    }
    DropPayload payload = desktop::drop::payload_from_mime(mime);
    EXPECT_EQ(payload.paths, c.expected.paths);
    EXPECT_EQ(payload.url, c.expected.url);
    EXPECT_EQ(payload.url_name, c.expected.url_name);
    EXPECT_EQ(payload.text, c.expected.text);
    EXPECT_EQ(payload.html, c.expected.html);
    EXPECT_EQ(payload.image, c.expected.image);
    // Both lists are sorted before comparing, so the test asks for the same set of types and not
    // for an order.
    std::vector<std::string> sorted_types = payload.types;
    std::sort(sorted_types.begin(), sorted_types.end());
    std::sort(types.begin(), types.end());
    EXPECT_EQ(sorted_types, types);
    const auto kinds = desktop::drop::drag_kinds(mime);
    EXPECT_EQ(kinds.known, c.kinds.known);
    EXPECT_EQ(kinds.files, c.kinds.files);
  }
}

// A uri-list that gives nothing when asked (Qt's X11 layer before the drag's source is ready)
// leaves unknown whether the drag holds files.
TEST(DropMime, AnUnreadUriListLeavesFilesUnknown) {
  // The plain text is offered from the start, so the empty list has to be reported even when
  // another type can be read.
  QMimeData mime;
  mime.setData("text/uri-list", "");
  mime.setData("text/plain", "/tmp/notes.txt");
  EXPECT_TRUE(desktop::drop::drag_kinds(mime).unread_list);
  // Setting the same type again replaces its bytes, as if the source had become ready.
  mime.setData("text/uri-list", "file:///tmp/notes.txt\r\n");
  const desktop::drop::DragKinds kinds = desktop::drop::drag_kinds(mime);
  EXPECT_FALSE(kinds.unread_list);
  EXPECT_TRUE(kinds.files);
}

TEST(DropMime, WebAddressesOfAUriListComeBeforeTheMozillaLink) {
  QMimeData mime;
  // One list may mix files and web addresses: the file line goes to the paths and the web line to
  // the address.
  mime.setData("text/uri-list", "file:///tmp/x.png\r\nhttps://a.example/page\r\n");
  mime.setData("text/x-moz-url", utf16le("https://b.example/\nB"));
  DropPayload payload = desktop::drop::payload_from_mime(mime);
  EXPECT_EQ(payload.paths, std::vector<std::string>{"/tmp/x.png"});
  EXPECT_EQ(payload.url, "https://a.example/page");
  // The name still comes from the Mozilla link, though its address lost to the one in the list.
  EXPECT_EQ(payload.url_name, "B");
}

}  // namespace
