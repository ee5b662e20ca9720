/*
 * Checks how clipboard data becomes a list of entries and how platforms carry out requests. The
 * first tests hand content_from_mime a QMimeData made by hand and compare the paths, pictures and
 * text that come out, with files ahead of pictures and text last. The next write through the fake
 * and the Qt platform and read the data back. The last test plays the person at the prompts: the
 * fake records each request with an answer to resolve, and running the app until idle lets the
 * callbacks deliver it.
 */
#include "kit/app.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace kit {
namespace {

// Real PNG data encoded in memory: the buffer writes into bytes, which has to outlive it.
std::string png_bytes() {
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes.toStdString();
}

TEST(Platform, MimeContentBecomesOrderedEntries) {
  QMimeData mime;
  mime.setText("https://example.org/page");
  mime.setHtml("<img src=\"https://example.org/a.png\">");
  // One address of each sort: only the local file becomes a path, while the web address is
  // reported as url. The file need not exist.
  mime.setUrls({QUrl("https://example.org/page"), QUrl::fromLocalFile("/tmp/a b.png")});
  std::string png = png_bytes();
  mime.setData("image/png", QByteArray(png.data(), static_cast<qsizetype>(png.size())));
  ExternalContent c = content_from_mime(mime);
  // The order is fixed, whatever order the data was set in: paths, then the picture, then the
  // text.
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[0].kind, ClipboardEntry::Kind::Paths);
  EXPECT_EQ(c.entries[0].paths, std::vector<std::string>{"/tmp/a b.png"});
  EXPECT_EQ(c.entries[1].kind, ClipboardEntry::Kind::Picture);
  EXPECT_EQ(c.entries[1].format, "png");
  EXPECT_EQ(c.entries[1].bytes, png);
  EXPECT_EQ(c.entries[2].kind, ClipboardEntry::Kind::Text);
  EXPECT_EQ(c.url, "https://example.org/page");
  EXPECT_NE(c.html.find("a.png"), std::string::npos);
  EXPECT_NE(std::find(c.formats.begin(), c.formats.end(), "image/png"), c.formats.end());
}

// The first line of this format says copy or cut, and each line after it holds one address.
// Addresses are decoded, so "a%20b.png" gives "a b.png"; lines that name no local file are passed
// over.
TEST(Platform, FilesCopiedInAFileManagerPasteAsPaths) {
  struct Case {
    const char* what;
    QByteArray gnome;
    QList<QUrl> urls;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"copied",
       "copy\nfile:///tmp/a%20b.png\nfile:///tmp/c.txt\n",
       {},
       {"/tmp/a b.png", "/tmp/c.txt"}},
      {"cut", "cut\nfile:///tmp/d.png", {}, {"/tmp/d.png"}},
      {"no local files", "copy\nhttps://example.org/x\nnot an address", {}, {}},
      {"the uri list wins",
       "copy\nfile:///tmp/other.png",
       {QUrl::fromLocalFile("/tmp/e.png")},
       {"/tmp/e.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QMimeData mime;
    mime.setData("x-special/gnome-copied-files", c.gnome);
    // Set only when the case has addresses, so the other cases offer no uri-list at all and the
    // copied-files data has to serve.
    if (!c.urls.isEmpty()) mime.setUrls(c.urls);
    mime.setData("text/plain", "a name");
    ExternalContent content = content_from_mime(mime);
    EXPECT_EQ(content.paths(), c.paths);
    ASSERT_FALSE(content.entries.empty());
    // Without a path the plain text "a name" moves up to be the first entry.
    EXPECT_EQ(content.entries[0].kind,
              c.paths.empty() ? ClipboardEntry::Kind::Text : ClipboardEntry::Kind::Paths);
  }
}

TEST(Platform, AnAddressOfferedOnlyAsAUriListIsATextEntry) {
  QMimeData mime;
  mime.setData("text/uri-list", "file:///tmp/a.png\r\nhttps://example.org/page\r\n");
  ExternalContent content = content_from_mime(mime);
  ASSERT_EQ(content.entries.size(), 2u);
  EXPECT_EQ(content.entries[0].paths, std::vector<std::string>{"/tmp/a.png"});
  EXPECT_EQ(content.entries[1].kind, ClipboardEntry::Kind::Text);
  EXPECT_EQ(content.entries[1].text, "https://example.org/page");

  // A list of local files alone adds no text entry beside the paths.
  QMimeData local_only;
  local_only.setData("text/uri-list", "file:///tmp/a.png\r\n");
  EXPECT_EQ(content_from_mime(local_only).entries.size(), 1u);
}

// Lines starting with "#" are comments in a uri-list: the entry is the first address after them,
// also when the source offers the list itself as plain text too (as Qt's X11 clipboard does).
TEST(Platform, AUriListsCommentLinesAreSkipped) {
  // An empty text means that no text entry is expected, as when the list holds only comments or
  // only files.
  struct Case {
    const char* what;
    QByteArray list;
    std::vector<std::string> paths;
    std::string text;
    const char* plain = nullptr;  // the "text/plain" offered; none when null
  };
  const Case cases[] = {
      {"a comment first",
       "# copied from a browser\r\nhttps://example.org/page\r\n",
       {},
       "https://example.org/page"},
      {"comments between",
       "#one\r\n\r\n# two\r\nhttps://example.org/a\r\n#three\r\n",
       {},
       "https://example.org/a"},
      {"a comment before a file", "# file\nfile:///tmp/a.png\n", {"/tmp/a.png"}, ""},
      {"a comment that looks like an address",
       "#https://example.org/not\r\nhttps://example.org/yes",
       {},
       "https://example.org/yes"},
      {"only comments", "# nothing\r\n#\r\n", {}, ""},
      {"the list as plain text too",
       "# from Qt\r\nhttps://example.org/page\r\n",
       {},
       "https://example.org/page",
       "# from Qt\nhttps://example.org/page"},
      {"files and the list as plain text",
       "#\r\nfile:///tmp/a.png\r\n",
       {"/tmp/a.png"},
       "",
       "#\nfile:///tmp/a.png\n"},
      {"only comments as plain text too", "# nothing\r\n", {}, "", "# nothing\n"},
      {"a text of its own",
       "# c\r\nhttps://example.org/page\r\n",
       {},
       "Ferry times",
       "Ferry times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QMimeData mime;
    mime.setData("text/uri-list", c.list);
    if (c.plain) mime.setData("text/plain", c.plain);
    ExternalContent content = content_from_mime(mime);
    EXPECT_EQ(content.paths(), c.paths);
    // Without plain text the one address is expected both as url and as text. With it they can
    // differ: the last case has "Ferry times" as its text beside a web address.
    if (!c.plain) {
      EXPECT_EQ(content.url, c.text);
    }
    std::string text;
    // Stays empty when there is no text entry, which is what the cases with an empty text compare
    // against.
    for (const ClipboardEntry& e : content.entries)
      if (e.kind == ClipboardEntry::Kind::Text) text = e.text;
    EXPECT_EQ(text, c.text);
  }
}

TEST(Platform, TheTestClipboardReadsWritesBackOrRefusesThem) {
  TestPlatform fake;
  ClipboardWrite w;
  // The picture is added before the path, yet the path comes back first: the entries' order does
  // not follow the order of writing.
  w.formats.push_back({"image/png", png_bytes()});
  w.file_paths.push_back("/tmp/picture.png");
  w.text = "https://example.org/";
  ASSERT_TRUE(fake.write_clipboard(w));
  // A reference, so it shows the fake's clipboard as it stands and not a copy.
  const ExternalContent& c = fake.clipboard;
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[0].paths, std::vector<std::string>{"/tmp/picture.png"});
  EXPECT_EQ(c.entries[1].format, "png");
  EXPECT_EQ(c.entries[2].text, "https://example.org/");

  // A refused write returns false and leaves no trace: the count stays at the one write above, and
  // its three entries stay on the clipboard.
  fake.refuse_clipboard_writes = true;
  EXPECT_FALSE(fake.write_clipboard_text("lost"));
  EXPECT_EQ(fake.clipboard_writes.size(), 1u);
  EXPECT_EQ(fake.clipboard.entries.size(), 3u);
}

TEST(Platform, QtClipboardWritesRichDataAndReadsItBack) {
  auto platform = make_qt_platform();
  ClipboardWrite w;
  w.formats.push_back({"image/png", png_bytes()});
  w.file_paths.push_back("/tmp/picture.png");
  w.text = "/tmp/picture.png";
  EXPECT_TRUE(platform->write_clipboard(w));
  ExternalContent c = platform->read_clipboard();
  EXPECT_EQ(c.paths(), std::vector<std::string>{"/tmp/picture.png"});
  bool picture = false;
  // Searched for rather than read at a fixed index, because only its presence matters here.
  for (auto& e : c.entries) picture |= e.kind == ClipboardEntry::Kind::Picture && e.format == "png";
  EXPECT_TRUE(picture);
  // A later write takes the place of the earlier one, so the last entry read is now the new text.
  EXPECT_TRUE(platform->write_clipboard_text("#FF8800"));
  c = platform->read_clipboard();
  ASSERT_FALSE(c.entries.empty());
  EXPECT_EQ(c.entries.back().text, "#FF8800");
}

TEST(Platform, TestFakeRecordsRequestsAndAnswersPrompts) {
  App app(AppOptions::for_testing());
  TestPlatform* fake = app.test_platform();
  ASSERT_TRUE(fake);
  app.platform().open_url("https://example.org");
  app.platform().reveal_path("/tmp/x.png");
  app.platform().write_clipboard_text("hello");
  EXPECT_EQ(fake->opened_urls, std::vector<std::string>{"https://example.org"});
  EXPECT_EQ(fake->revealed_paths, std::vector<std::string>{"/tmp/x.png"});
  EXPECT_EQ(app.platform().read_clipboard().entries.at(0).text, "hello");

  // No button has the index -1, so reading 0 at the end proves that the callback ran and was given
  // the first button.
  std::optional<int> chosen = -1;
  app.platform()
      .prompt(nullptr, PromptLevel::Warning, "Empty the Trash?", "1 item",
              {"Empty Trash", "Cancel"})
      .then([&](const std::optional<int>& i) { chosen = i; });
  std::optional<std::vector<std::string>> paths;
  PathPromptOptions options;
  options.directories = true;
  options.multiple = true;
  app.platform()
      .prompt_for_paths(options, nullptr)
      .then([&](const std::optional<std::vector<std::string>>& p) { paths = p; });
  ASSERT_EQ(fake->prompts.size(), 1u);
  EXPECT_EQ(fake->prompts[0].buttons[0], "Empty Trash");
  // Answers as a person would: 0 is the index of "Empty Trash" among the buttons recorded.
  fake->prompts[0].answer.resolve(0);
  fake->path_prompts.at(0).answer.resolve(std::vector<std::string>{"/a", "/b"});
  // Gives both callbacks their chance to run before chosen and paths are read.
  app.run_until_idle();
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/b"}));
}

}  // namespace
}  // namespace kit
