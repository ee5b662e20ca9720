/*
 * Runs enrich::enrich_link from the first request to the files on disk, with a local HTTP server
 * and a temporary library folder. A link that leads to a picture is stored under the library's
 * items folder, and a page yields a title, an icon and a picture. The tests then compare the
 * returned update with the stored files and with the requests the server saw. A failure of the
 * link itself is an error, whereas a picture or icon that fails on the way leaves its fields
 * empty.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/enrich.h"
#include "library/ingest.h"
#include "library/support/http_server.h"
#include "library/support/tiny_png.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::make_temp_dir;
using test_support::read_file;
using namespace std::chrono_literals;
using test_support::HttpResponse;
using test_support::HttpServer;
using test_support::make_png;

class EnrichLink : public ::testing::Test {
 protected:
  // Each test gets a folder of its own, because the tests count stored files and look for icons
  // that must not be there yet.
  void SetUp() override {
    root_ = make_temp_dir("vl-enrich-");
    settings_.deadline = 5s;
  }
  void TearDown() override { fs::remove_all(root_); }

  // The identifier is fixed so that tests can predict the stored file name. The helper shares its
  // name with the namespace, which still works: lookup of a name before :: ignores functions.
  util::Result<records::LinkUpdate> enrich(const std::string& path, bool wants_icon = true) {
    return enrich::enrich_link(root_, server_.url(path), "0f3c2a9e-1b7", wants_icon, settings_);
  }
  // Every file under `items`.
  size_t stored_files() const {
    // A missing items folder counts as zero, as a failed enrichment need not have made one. The
    // count is recursive and includes temporary names, so a leftover partial file is noticed too.
    size_t n = 0;
    if (!fs::exists(root_ / "items")) return 0;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "items"))
      n += e.is_regular_file();
    return n;
  }

  fs::path root_;
  HttpServer server_;
  enrich::FetchSettings settings_;
};

TEST_F(EnrichLink, APictureLinkIsStoredUnderItsFinalAddress) {
  const std::string png = make_png(40, 30);
  server_.route("/go", HttpResponse::redirect("/pictures/cat.png"));
  server_.route("/pictures/cat.png", HttpResponse::ok("image/png", png));

  auto update = enrich("/go");
  ASSERT_TRUE(update.ok()) << update.error().full();
  // A picture link gives neither title nor icon, even though the helper asks for an icon by
  // default.
  EXPECT_FALSE(update->title);
  EXPECT_FALSE(update->favicon_domain);
  EXPECT_EQ(update->remoteURL, server_.url("/pictures/cat.png"));
  EXPECT_EQ(update->fileHash, ingest::sha256_bytes(ingest::as_bytes(png)));
  EXPECT_EQ(update->fileSize, png.size());
  EXPECT_EQ(update->width, 40.0f);
  EXPECT_EQ(update->height, 30.0f);
  ASSERT_TRUE(update->filePath);
  EXPECT_TRUE(update->filePath->ends_with("/0f3c2a9e-1b7.png")) << *update->filePath;
  EXPECT_EQ(read_file(root_ / "items" / *update->filePath), png);
  // Until the row has it, the picture keeps its temporary name too.
  ASSERT_TRUE(update->partial_file);
  // fs::equivalent holds only when both paths lead to the same file, so a second copy of the bytes
  // would fail here.
  EXPECT_TRUE(
      fs::equivalent(root_ / "items" / *update->partial_file, root_ / "items" / *update->filePath));
}

TEST_F(EnrichLink, TheBytesDecideForAGenericContentType) {
  server_.route("/blob", HttpResponse::ok("application/octet-stream", make_png(10, 10)));
  server_.route("/text", HttpResponse::ok("application/octet-stream", "hello there"));
  // Despite its image type an SVG is not stored as a picture. It is read as markup, which is how
  // its title element reaches the update below.
  server_.route("/vector", HttpResponse::ok("image/svg+xml", "<svg><title>Drawn</title></svg>"));

  auto blob = enrich("/blob");
  ASSERT_TRUE(blob.ok()) << blob.error().full();
  EXPECT_TRUE(blob->filePath);

  for (const char* page : {"/text", "/vector"}) {
    auto update = enrich(page, false);
    ASSERT_TRUE(update.ok()) << update.error().full();
    EXPECT_FALSE(update->filePath) << page;
  }
  EXPECT_EQ(enrich("/vector", false)->title, "Drawn");
}

TEST_F(EnrichLink, APageGivesItsTitleIconAndPicture) {
  // The base element moves "hero.png" to /media/hero.png, while the icon addresses start with a
  // slash and stay at the root.
  server_.route("/article", HttpResponse::ok("text/html; charset=utf-8", R"(<!doctype html>
      <html><head>
        <base href="/media/">
        <title>Fallback</title>
        <meta property="og:title" content="An Article">
        <meta property="og:image" content="hero.png">
        <link rel="icon" sizes="16x16" href="/tiny.png">
        <link rel="apple-touch-icon" href="/touch.png">
      </head><body>text</body></html>)"));
  server_.route("/touch.png", HttpResponse::ok("image/png", make_png(4, 4)));
  // The link promises 16x16 but the server sends 512x256, so the declared size and the real one
  // differ.
  server_.route("/tiny.png", HttpResponse::ok("image/png", make_png(512, 256)));
  // Served as text/plain on purpose: the bytes make it a picture, not the declared type.
  server_.route("/media/hero.png", HttpResponse::ok("text/plain", make_png(60, 20)));

  auto update = enrich("/article");
  ASSERT_TRUE(update.ok()) << update.error().full();
  EXPECT_EQ(update->title, "An Article");
  EXPECT_EQ(update->favicon_domain, "127.0.0.1");
  EXPECT_EQ(update->remoteURL, server_.url("/media/hero.png"));
  EXPECT_EQ(update->width, 60.0f);
  ASSERT_TRUE(update->filePath);

  const fs::path icon = enrich::favicon_path(root_, "127.0.0.1");
  const std::string first_icon = read_file(icon);
  ASSERT_FALSE(first_icon.empty());
  // The stored file must itself be readable as an icon, not merely be present.
  EXPECT_EQ(enrich::icon_png(first_icon).has_value(), true);

  // The icon is there now: a second enrichment reports it and leaves the file alone.
  server_.route("/tiny.png", HttpResponse::ok("image/png", make_png(100, 100, 1, 2, 3)));
  auto again = enrich("/article");
  ASSERT_TRUE(again.ok()) << again.error().full();
  EXPECT_EQ(again->favicon_domain, "127.0.0.1");
  EXPECT_EQ(read_file(icon), first_icon);
  EXPECT_NE(again->filePath, update->filePath);  // a second picture gets a name of its own
}

TEST_F(EnrichLink, APageWithoutUsablePictureOrIconStillGivesItsTitle) {
  // The two pages fail differently: /gone.png has no route and answers 404, while /broken.png
  // arrives with an image type but holds HTML.
  server_.route("/page", HttpResponse::ok("text/html", R"(<title>Only a title</title>
      <meta property="og:image" content="/gone.png">)"));
  server_.route("/broken.png", HttpResponse::ok("image/png", "<html>an error page</html>"));
  server_.route("/page2", HttpResponse::ok("text/html", R"(<title>Not a picture</title>
      <meta property="og:image" content="/broken.png">)"));

  for (const char* page : {"/page", "/page2"}) {
    auto update = enrich(page);
    ASSERT_TRUE(update.ok()) << update.error().full();
    EXPECT_TRUE(update->title) << page;
    EXPECT_FALSE(update->filePath) << page;
    EXPECT_FALSE(update->remoteURL) << page;
    EXPECT_FALSE(update->favicon_domain) << page;
  }
  EXPECT_EQ(stored_files(), 0u);
  // Neither page names an icon, so each enrichment tries the root fallback once. A failed lookup
  // is not remembered for the next page, hence two hits.
  EXPECT_EQ(server_.hits("/favicon.ico"), 2u);
}

TEST_F(EnrichLink, FailsOnlyWhenTheLinkItselfFails) {
  const std::string missing = server_.url("/missing");
  auto update = enrich("/missing");
  ASSERT_FALSE(update.ok());
  EXPECT_EQ(update.error().full(), missing + " answered 404");

  // The same mislabelled content that a page shrugs off is an error here, because the link has
  // nothing else to give.
  server_.route("/odd.png", HttpResponse::ok("image/png", "definitely not a picture"));
  auto odd = enrich("/odd.png");
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error().message(), "not an image");
  EXPECT_EQ(stored_files(), 0u);
}

TEST_F(EnrichLink, ADirectMediaFileIsLeftAlone) {
  // The capitals and the query must not hide the media extension.
  auto update = enrich("/movies/clip.MP4?t=1");
  ASSERT_TRUE(update.ok());
  EXPECT_FALSE(update->title || update->filePath || update->favicon_domain);
  // No route exists for this path and the server saw no request, so the decision rests on the
  // address alone.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(EnrichLink, APictureLargerThanTheLimitIsNeverStored) {
  // A picture whose bytes run one past the limit: its start is a whole PNG, the rest zeros.
  const std::string png = make_png(40, 30);
  // PNG and zeros together come to kLinkLimit + 1 bytes, the smallest size that must be refused.
  const uint64_t past = enrich::kLinkLimit + 1 - png.size();
  HttpResponse sized = HttpResponse::ok("image/png", png);
  sized.zero_fill = past;
  settings_.deadline = 300s;  // 40 MB, however busy the machine
  // The variants matter because a declared length can give the size away early, while a chunked
  // answer shows it only as the bytes are counted.
  for (const auto& [name, response] : test_support::length_variants(sized)) {
    SCOPED_TRACE(name);
    const std::string picture = "/" + name + ".png";
    const std::string page = "/" + name;
    server_.route(picture, response);
    server_.route(page, HttpResponse::ok("text/html", "<title>Big</title><meta property="
                                                      "\"og:image\" content=\"" +
                                                          picture + "\">"));

    auto link = enrich(picture, false);
    ASSERT_FALSE(link.ok());
    EXPECT_EQ(link.error().full(), server_.url(picture) + " is larger than 40 MB");

    // The same picture reached through a page costs the update its picture but not its title.
    auto with_page = enrich(page, false);
    ASSERT_TRUE(with_page.ok()) << with_page.error().full();
    EXPECT_EQ(with_page->title, "Big");
    EXPECT_FALSE(with_page->filePath);
    EXPECT_FALSE(with_page->remoteURL);
  }
  // No partial file may remain from any variant, whether the picture was linked directly or
  // through a page.
  EXPECT_EQ(stored_files(), 0u);
}

TEST_F(EnrichLink, NoIconIsLookedForUnlessWanted) {
  server_.route("/page", HttpResponse::ok("text/html", "<title>t</title>"));
  ASSERT_TRUE(enrich("/page", false).ok());
  // The server also records requests without a route, so a try at a fallback icon would raise this
  // count.
  EXPECT_EQ(server_.requests().size(), 1u);
}

}  // namespace
