/*
 * Checks how a site's icon is chosen, converted to a small PNG and stored. Candidate addresses are
 * fetched in order from a local test server, and the first body that converts to an icon wins.
 * Conversion goes by the picture's bytes and size, so its tests call it directly with generated
 * pictures and with documents posing as pictures. Storing is tested apart from both with plain
 * text as content, first for repeated calls and bad host names, then with several threads writing
 * the same icon.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/enrich.h"
#include "library/support/http_server.h"
#include "library/support/tiny_png.h"
#include "library/thumbs_internal.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::make_temp_dir;
using test_support::read_file;
using namespace std::chrono_literals;
using test_support::HttpResponse;
using test_support::HttpServer;
using test_support::make_png;

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> png_size(const std::string& png) {
  // PNG stores numbers with the highest byte first. The cast to uint8_t comes before the widening
  // because a signed char of 0x80 or more would fill the upper bits with ones.
  auto at = [&](size_t i) {
    return (uint32_t(uint8_t(png[i])) << 24) | (uint32_t(uint8_t(png[i + 1])) << 16) |
           (uint32_t(uint8_t(png[i + 2])) << 8) | uint32_t(uint8_t(png[i + 3]));
  };
  // The 8-byte signature and the length and type of the first chunk, 4 bytes each, come before the
  // width, which puts it at 16 and the height at 20.
  return {at(16), at(20)};
}

TEST(EnrichIconPng, KeepsIconsSmallAndRejectsTinyOnes) {
  struct Case {
    uint32_t width, height;
    std::optional<std::pair<uint32_t, uint32_t>> out;
  };
  // The longer side is brought down to 128 and the other follows: 300 x 200 gives 200 * 128 / 300
  // = 85.3, stored as 85. 64 x 64 is not enlarged. A side of 7 is refused even beside one of 8,
  // and 1000 x 3 is refused however long it is.
  const Case cases[] = {
      {4, 4, std::nullopt},
      {8, 7, std::nullopt},
      {512, 256, std::pair<uint32_t, uint32_t>{128, 64}},
      {1000, 3, std::nullopt},
      {300, 200, std::pair<uint32_t, uint32_t>{128, 85}},
      {64, 64, std::pair<uint32_t, uint32_t>{64, 64}},
      {1024, 1024, std::pair<uint32_t, uint32_t>{128, 128}},
      {1025, 16, std::nullopt},  // no icon is that large: not decoded at all
  };
  for (const auto& c : cases) {
    auto png = enrich::icon_png(make_png(c.width, c.height));
    // Once both sides agree on whether there is an icon, c.out can be dereferenced below whenever
    // png is set.
    ASSERT_EQ(png.has_value(), c.out.has_value()) << c.width << "x" << c.height;
    if (png) {
      EXPECT_EQ(png_size(*png), *c.out) << c.width << "x" << c.height;
    }
  }
  auto ico = enrich::icon_png(test_support::make_ico(48, 48));
  ASSERT_TRUE(ico);
  EXPECT_EQ(png_size(*ico), (std::pair<uint32_t, uint32_t>{48, 48}));
  EXPECT_FALSE(enrich::icon_png("<html>not a picture</html>"));
}

TEST(EnrichFetchFavicon, SkipsUnusableCandidatesAndTriesAtMostSix) {
  HttpServer server;
  enrich::FetchSettings settings;
  settings.deadline = 5s;
  server.route("/page", HttpResponse::ok("text/html", "<html></html>"));
  server.route("/vector.png", HttpResponse::ok("image/svg+xml", "<svg/>"));
  server.route("/tiny.png", HttpResponse::ok("image/png", make_png(4, 4)));
  server.route("/good.png", HttpResponse::ok("image/png", make_png(32, 16)));
  server.route("/binary", HttpResponse::ok("application/octet-stream", make_png(20, 20)));

  // The first four candidates fail for different reasons: a page, a vector type, a picture that is
  // too small and an address with no route. The generic type of /binary does not rule it out, so
  // its 20 x 20 picture wins and /good.png is never requested.
  auto icon = enrich::fetch_favicon(
      {server.url("/page"), server.url("/vector.png"), server.url("/tiny.png"),
       server.url("/missing"), server.url("/binary"), server.url("/good.png")},
      settings);
  ASSERT_TRUE(icon);
  EXPECT_EQ(png_size(*icon), (std::pair<uint32_t, uint32_t>{20, 20}));
  EXPECT_EQ(server.hits("/good.png"), 0u);

  // Six unusable entries use up the attempts, repeated addresses included, so the good one in
  // seventh place is not requested. The count of 0 also relies on the first part not having
  // fetched it.
  std::vector<std::string> seven(6, server.url("/tiny.png"));
  seven.push_back(server.url("/good.png"));
  EXPECT_FALSE(enrich::fetch_favicon(seven, settings));
  EXPECT_EQ(server.hits("/good.png"), 0u);
}

// Pictures a web server may hand out under any content type: only formats recognised by
// their leading bytes are decoded, each by its own decoder.
const std::string kSvgIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                             R"(<rect width="64" height="64" fill="red"/></svg>)";
// The page measures 64 x 64, as does the SVG above, so neither can be refused merely for its size.
const std::string kPdfIcon =
    "%PDF-1.4\n"
    "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 64 64]>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

// The bytes of a plain 40 x 30 picture written by a libvips saver ("jpegsave", ...).
std::string encoded(const char* saver) {
  // The process id and the saver's name keep test processes running side by side from overwriting
  // each other's file.
  const fs::path file =
      fs::temp_directory_path() / ("vl-icon-" + std::to_string(::getpid()) + "-" + saver);
  const std::vector<uint8_t> pixels(40 * 30 * 3, 90);
  auto saved = thumbs::detail::save_pixels(file, saver, 40, 30, 3, pixels);
  // EXPECT is used because ASSERT returns without a value and does not compile in a function that
  // returns a string.
  EXPECT_TRUE(saved.ok()) << saver;
  std::string bytes = read_file(file);
  fs::remove(file);
  return bytes;
}

// A 24-bit BMP of one colour.
std::string bmp(uint32_t width, uint32_t height) {
  // BMP rows are padded to a multiple of 4 bytes: 40 pixels take 120 bytes as they are, while 41
  // would take 123 and be padded to 124. The 54 is the 14-byte file header plus the 40-byte info
  // header, so a 40 x 30 picture makes 54 + 3600 = 3654 bytes.
  const uint32_t row = (width * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + row * height;
  std::string out;
  // Writes the lowest bytes first, as BMP requires; the second argument is the width of the field
  // in bytes.
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  out += "BM";
  put(size, 4), put(0, 4), put(54, 4);                   // file header
  put(40, 4), put(width, 4), put(height, 4), put(1, 2);  // info header
  put(24, 2), put(0, 4), put(row * height, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  out.append(static_cast<size_t>(row) * height, '\x50');
  return out;
}

TEST(EnrichIconPng, DecodesOnlyFormatsKnownByTheirLeadingBytes) {
  const std::pair<uint32_t, uint32_t> size{40, 30};
  const std::vector<std::pair<const char*, std::string>> pictures = {
      {"png", make_png(40, 30)},     {"jpeg", encoded("jpegsave")}, {"gif", encoded("gifsave")},
      {"webp", encoded("webpsave")}, {"bmp", bmp(40, 30)},
  };
  for (const auto& [name, bytes] : pictures) {
    auto png = enrich::icon_png(bytes);
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png_size(*png), size) << name;
  }

  // None of these may reach a decoder, including an SVG hidden behind white space or an XML
  // declaration. The plain text starts with GIF but lacks the version that follows it in a real
  // file, so matching three letters is not enough.
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"svg", kSvgIcon},
      {"svg after white space", "\n  " + kSvgIcon},
      {"xml svg", R"(<?xml version="1.0"?>)" + kSvgIcon},
      {"pdf", kPdfIcon},
      {"postscript", "%!PS-Adobe-3.0\n0 0 moveto showpage\n"},
      {"plain text", "GIF is a picture format"},
  };
  for (const auto& [name, bytes] : refused) EXPECT_FALSE(enrich::icon_png(bytes)) << name;
}

TEST(EnrichFetchFavicon, AVectorOrDocumentServedAsPngIsNoIcon) {
  HttpServer server;
  enrich::FetchSettings settings;
  settings.deadline = 5s;
  server.route("/svg.png", HttpResponse::ok("image/png", kSvgIcon));
  server.route("/pdf.png", HttpResponse::ok("image/png", kPdfIcon));
  server.route("/icon.png", HttpResponse::ok("image/png", make_png(24, 24)));

  EXPECT_FALSE(enrich::fetch_favicon({server.url("/svg.png"), server.url("/pdf.png")}, settings));
  // One hit each shows that both bodies were downloaded and then refused for their bytes, since
  // the declared type was acceptable.
  EXPECT_EQ(server.hits("/svg.png"), 1u);
  EXPECT_EQ(server.hits("/pdf.png"), 1u);

  // A refused body must not end the search: the third candidate still supplies the icon.
  auto icon = enrich::fetch_favicon(
      {server.url("/svg.png"), server.url("/pdf.png"), server.url("/icon.png")}, settings);
  ASSERT_TRUE(icon);
  EXPECT_EQ(png_size(*icon), (std::pair<uint32_t, uint32_t>{24, 24}));
}

// Gives each test its own empty root, removed afterwards even when an assertion fails, so icons
// stored by one test cannot affect another.
class EnrichStoreFavicon : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("vl-favicon-");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(EnrichStoreFavicon, NeverReplacesAnExistingIcon) {
  ASSERT_TRUE(enrich::store_favicon(root_, "example.com", "first").ok());
  // The second call reports success although its bytes are dropped: an icon already in place is
  // not an error for the caller.
  ASSERT_TRUE(enrich::store_favicon(root_, "example.com", "second").ok());
  EXPECT_EQ(read_file(root_ / "favicons" / "example.com.png"), "first");
  EXPECT_EQ(enrich::favicon_path(root_, "example.com"), root_ / "favicons" / "example.com.png");
  // The host becomes part of the file name, so "../escape" would lead out of the favicons folder
  // and an empty host would leave only the extension.
  EXPECT_FALSE(enrich::store_favicon(root_, "../escape", "x").ok());
  EXPECT_FALSE(enrich::store_favicon(root_, "", "x").ok());
}

TEST_F(EnrichStoreFavicon, ConcurrentWritersLeaveOneWholeIcon) {
  std::vector<std::string> contents;
  // Each writer has 200000 copies of its own letter, so a file mixed from two writers or cut short
  // would match none of the contents.
  for (int i = 0; i < 8; ++i) contents.push_back(std::string(200000, char('a' + i)));
  std::vector<std::thread> writers;
  for (const auto& bytes : contents) {
    writers.emplace_back(
        [&, bytes] { EXPECT_TRUE(enrich::store_favicon(root_, "a.org", bytes).ok()); });
  }
  // The file and the folder are inspected only after all writers are done; before that a temporary
  // file could still be there.
  for (auto& t : writers) t.join();

  std::string stored = read_file(root_ / "favicons" / "a.org.png");
  EXPECT_NE(std::find(contents.begin(), contents.end(), stored), contents.end());
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_ / "favicons")) ++files;
  EXPECT_EQ(files, 1u);  // no temporary files left behind
}

}  // namespace
