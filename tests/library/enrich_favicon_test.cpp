#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/enrich.h"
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

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> png_size(const std::string& png) {
  auto at = [&](size_t i) {
    return (uint32_t(uint8_t(png[i])) << 24) | (uint32_t(uint8_t(png[i + 1])) << 16) |
           (uint32_t(uint8_t(png[i + 2])) << 8) | uint32_t(uint8_t(png[i + 3]));
  };
  return {at(16), at(20)};
}

TEST(EnrichIconPng, KeepsIconsSmallAndRejectsTinyOnes) {
  struct Case {
    uint32_t width, height;
    std::optional<std::pair<uint32_t, uint32_t>> out;
  };
  const Case cases[] = {
      {4, 4, std::nullopt},
      {8, 7, std::nullopt},
      {512, 256, std::pair<uint32_t, uint32_t>{128, 64}},
      {1000, 3, std::nullopt},
      {300, 200, std::pair<uint32_t, uint32_t>{128, 85}},
      {64, 64, std::pair<uint32_t, uint32_t>{64, 64}},
  };
  for (const auto& c : cases) {
    auto png = enrich::icon_png(make_png(c.width, c.height));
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

  auto icon = enrich::fetch_favicon(
      {server.url("/page"), server.url("/vector.png"), server.url("/tiny.png"),
       server.url("/missing"), server.url("/binary"), server.url("/good.png")},
      settings);
  ASSERT_TRUE(icon);
  EXPECT_EQ(png_size(*icon), (std::pair<uint32_t, uint32_t>{20, 20}));
  EXPECT_EQ(server.hits("/good.png"), 0u);

  std::vector<std::string> seven(6, server.url("/tiny.png"));
  seven.push_back(server.url("/good.png"));
  EXPECT_FALSE(enrich::fetch_favicon(seven, settings));
  EXPECT_EQ(server.hits("/good.png"), 0u);
}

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
  ASSERT_TRUE(enrich::store_favicon(root_, "example.com", "second").ok());
  EXPECT_EQ(read_file(root_ / "favicons" / "example.com.png"), "first");
  EXPECT_EQ(enrich::favicon_path(root_, "example.com"), root_ / "favicons" / "example.com.png");
  EXPECT_FALSE(enrich::store_favicon(root_, "../escape", "x").ok());
  EXPECT_FALSE(enrich::store_favicon(root_, "", "x").ok());
}

TEST_F(EnrichStoreFavicon, ConcurrentWritersLeaveOneWholeIcon) {
  std::vector<std::string> contents;
  for (int i = 0; i < 8; ++i) contents.push_back(std::string(200000, char('a' + i)));
  std::vector<std::thread> writers;
  for (const auto& bytes : contents) {
    writers.emplace_back(
        [&, bytes] { EXPECT_TRUE(enrich::store_favicon(root_, "a.org", bytes).ok()); });
  }
  for (auto& t : writers) t.join();

  std::string stored = read_file(root_ / "favicons" / "a.org.png");
  EXPECT_NE(std::find(contents.begin(), contents.end(), stored), contents.end());
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_ / "favicons")) ++files;
  EXPECT_EQ(files, 1u);  // no temporary files left behind
}

}  // namespace
