/*
 * Checks how an address is sorted into direct file, video post or neither, and how a post is
 * turned into a stream address. The stream tests run against a shell script posing as yt-dlp and a
 * local HTTP server, so no real site or installed tool is needed. Together they pin the order of
 * sources: a direct file is returned as it is, the tool's answer comes next, and the page's own
 * markup can still supply an address when the tool fails.
 */
#include "library/video.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/support/http_server.h"
#include "library/util/folders.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::HttpResponse;
using test_support::HttpServer;
using video::VideoKind;

TEST(VideoClassify, KnowsDirectFilesAndPostsOfVideoSites) {
  struct Case {
    const char* address;
    VideoKind kind;
  };
  // The extension is matched in any case and without query or fragment, so CLIP.MP4?token=1 is
  // Direct, while a trailing slash makes clip.mp4/ no file. A site must match as a whole host name
  // or a subdomain of it, which rules out notyoutube.com, and its path must look like a post: a
  // profile or a bare front page is NotVideo.
  const Case cases[] = {
      {"https://example.com/media/CLIP.MP4?token=1", VideoKind::Direct},
      {"http://cdn.example.org/a/b/live.m3u8", VideoKind::Direct},
      {"https://example.com/clip.mp4/", VideoKind::NotVideo},
      {"https://example.com/song.mp3#t=3", VideoKind::Direct},
      {"ftp://youtube.com/watch?v=1", VideoKind::NotVideo},
      {"not an address", VideoKind::NotVideo},
      {"https://www.youtube.com/watch?v=abc", VideoKind::Post},
      {"https://m.youtube.com/shorts/abc", VideoKind::Post},
      {"https://youtube.com/live/abc", VideoKind::Post},
      {"https://YOUTUBE.com/embed/abc", VideoKind::Post},
      {"https://www.youtube.com/@channel", VideoKind::NotVideo},
      {"https://music.youtube.com/anything", VideoKind::Post},
      {"https://music.youtube.com/", VideoKind::NotVideo},
      {"https://notyoutube.com/watch?v=1", VideoKind::NotVideo},
      {"https://mobile.twitter.com/someone/status/123", VideoKind::Post},
      {"https://mobile.twitter.com/someone", VideoKind::NotVideo},
      {"https://x.com/someone/post/1", VideoKind::Post},
      {"https://www.threads.net/@a/post/xyz", VideoKind::Post},
      {"https://www.instagram.com/p/Cabc/", VideoKind::Post},
      {"https://www.instagram.com/someone/", VideoKind::NotVideo},
      {"https://www.instagram.com/reels/x", VideoKind::Post},
      {"https://vimeo.com/", VideoKind::NotVideo},
      {"https://vimeo.com/123456", VideoKind::Post},
      {"https://www.reddit.com/r/videos/comments/abc/title/", VideoKind::Post},
      {"https://www.reddit.com/r/videos/", VideoKind::NotVideo},
      {"https://v.redd.it/abc123", VideoKind::Post},
      {"https://www.facebook.com/page/videos/123", VideoKind::Post},
      {"https://facebook.com/reel/1", VideoKind::Post},
      {"https://facebook.com/profile", VideoKind::NotVideo},
      {"https://youtu.be/abc", VideoKind::Post},
      {"https://example.com/watch?v=1", VideoKind::NotVideo},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(video::classify(c.address), c.kind) << c.address;
  }
}

// Gives each test its own temporary folder, with bin as the only folder searched for the tool and
// home as the redirected home. A test that calls no stand_in() therefore runs as if the tool were
// not installed.
class VideoTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_dir("vl-video-");
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "home");
    util::folders::set_root_for_testing(dir_ / "home");
    settings_.tool_folders = std::vector<fs::path>{dir_ / "bin"};
    settings_.tool_deadline = 10s;
    settings_.fetch.deadline = 5s;
  }
  void TearDown() override {
    util::folders::clear_root_for_testing();
    fs::remove_all(dir_);
  }

  // Puts a stand-in yt-dlp with this shell body into the searched folder.
  void stand_in(const std::string& body) {
    fs::path path = dir_ / "bin" / "yt-dlp";
    // The temporary stream closes at the end of this statement, so the script is complete, and no
    // longer open for writing, before it is run. Opening it truncates, so a test may replace its
    // script.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }

  // The failure message, or "<ok: address>" for a success.
  static std::string failure(const video::StreamResult& result) {
    if (auto* ok = std::get_if<std::string>(&result)) return "<ok: " + *ok + ">";
    const auto& message = std::get<video::StreamError>(result).message;
    // An error without a message is how a missing tool is reported; it gets a marker of its own
    // here.
    return message ? *message : "<not installed>";
  }

  fs::path dir_;
  video::StreamSettings settings_;
  HttpServer server_;
};

TEST_F(VideoTool, TakesTheFirstAddressLineWhateverTheExitStatus) {
  // The script records its arguments beside itself, then prints a notice, a padded address ending
  // in a carriage return, and a second address, and fails. The notice must be skipped, the first
  // address trimmed and returned, and the exit status ignored.
  stand_in(
      "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
      "echo 'some notice'\n"
      "printf '  https://cdn.example.com/v.mp4  \\r\\n'\n"
      "echo https://second.example.com\n"
      "exit 1");
  const std::string post = server_.url("/watch/1");
  auto result = video::stream_url(post, settings_);
  EXPECT_EQ(failure(result), "<ok: https://cdn.example.com/v.mp4>");

  std::ifstream in(dir_ / "bin" / "args");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string args((std::istreambuf_iterator<char>(in)), {});
  // The whole argument list is compared, order included, with the post's address last. The slashes
  // in the format separate fallbacks: mp4 first, then HLS, then anything, each with both picture
  // and sound in one stream.
  EXPECT_EQ(args,
            "--get-url\n--no-playlist\n--no-warnings\n-f\n"
            "best[ext=mp4][vcodec!=none][acodec!=none]/"
            "best[protocol^=m3u8][vcodec!=none][acodec!=none]/"
            "best[vcodec!=none][acodec!=none]\n" +
                post + "\n");
}

TEST_F(VideoTool, ShowsTheToolsLastErrorLine) {
  struct Case {
    const char* stderr_text;
    const char* message;
  };
  // The last line starting with ERROR: wins, even with other output after it, and repeated
  // prefixes and outer spaces are stripped. Without such a line, one that merely contains ERROR is
  // shown whole; failing that, a fixed sentence is used.
  const Case cases[] = {
      {"ERROR: first\\nWARNING: noise\\nERROR: [generic] Unsupported URL\\nbye",
       "[generic] Unsupported URL"},
      {"ERROR:ERROR:  twice  ", "twice"},
      {"note: an ERROR happened\\n", "note: an ERROR happened"},
      {"nothing useful", "No video in this post"},
  };
  for (const auto& c : cases) {
    stand_in(std::string("printf '") + c.stderr_text + "' >&2; exit 1");
    EXPECT_EQ(failure(video::stream_url(server_.url("/post"), settings_)), c.message);
  }
}

TEST_F(VideoTool, ATalkativeToolDoesNotStallUntilTheDeadline) {
  // Writes 200 KiB to stderr before the address. If stderr were not drained while the tool runs,
  // the script would block on a full pipe and never reach the echo.
  stand_in("head -c 204800 /dev/zero | tr '\\0' x >&2; echo https://cdn.example.com/big.m3u8");
  EXPECT_EQ(failure(video::stream_url(server_.url("/watch/2"), settings_)),
            "<ok: https://cdn.example.com/big.m3u8>");
}

TEST_F(VideoTool, KillsASlowToolAndStillReadsThePage) {
  stand_in("sleep 30");
  // Far shorter than the script's sleep, so the deadline is certain to strike first.
  settings_.tool_deadline = 300ms;
  server_.route("/slow-post", HttpResponse::ok("text/html", R"(<html><head>
      <meta property="og:video" content="/media/clip.mp4"></head></html>)"));
  server_.route("/plain-post", HttpResponse::ok("text/html", "<title>no video</title>"));

  // The address in the page is relative and must come back resolved against the page's own
  // address.
  EXPECT_EQ(failure(video::stream_url(server_.url("/slow-post"), settings_)),
            "<ok: " + server_.url("/media/clip.mp4") + ">");
  // This page offers no video either, so the tool's timeout is the failure that gets reported.
  EXPECT_EQ(failure(video::stream_url(server_.url("/plain-post"), settings_)),
            "yt-dlp took too long");
}

TEST_F(VideoTool, WithoutTheToolTheFailureHasNoMessage) {
  server_.route("/post", HttpResponse::ok("text/html", "<title>just a page</title>"));
  EXPECT_EQ(failure(video::stream_url(server_.url("/post"), settings_)), "<not installed>");

  fs::path plain = dir_ / "bin" / "yt-dlp";
  // Created without execute permission: the file is found but cannot be started, which must read
  // differently from a tool that is not installed.
  std::ofstream(plain) << "not a program\n";
  EXPECT_EQ(failure(video::stream_url(server_.url("/post"), settings_)),
            "Could not run yt-dlp: Permission denied");
}

TEST_F(VideoTool, ADirectFileIsItsOwnStream) {
  stand_in("echo https://never.example.com");
  EXPECT_EQ(failure(video::stream_url(server_.url("/a/b.mov"), settings_)),
            "<ok: " + server_.url("/a/b.mov") + ">");
  // No request at all shows that the address was judged by its form alone, without fetching
  // anything.
  EXPECT_EQ(server_.requests().size(), 0u);
}

TEST_F(VideoTool, SearchesPathThenTheUsualFolders) {
  fs::create_directories(dir_ / "first" / "yt-dlp");  // a folder of that name is passed over
  stand_in("true");
  // Copied before PATH is changed, since setenv may invalidate what getenv returned.
  std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  ::setenv("PATH", (dir_.string() + "/first::" + dir_.string() + "/bin").c_str(), 1);
  // The empty entry between the two colons of PATH stands for the working folder and appears as
  // "." in the result. Both calls have to run before PATH is put back.
  auto folders = video::tool_folders();
  auto found = video::yt_dlp();
  ::setenv("PATH", old_path.c_str(), 1);

  std::vector<fs::path> expected = {dir_ / "first",
                                    ".",
                                    dir_ / "bin",
                                    "/opt/homebrew/bin",
                                    "/usr/local/bin",
                                    "/usr/bin",
                                    dir_ / "home" / ".local/bin"};
  EXPECT_EQ(folders, expected);
  EXPECT_EQ(found, dir_ / "bin" / "yt-dlp");
  // One folder holds only a directory of that name and the other nothing, so the search comes back
  // empty.
  EXPECT_FALSE(video::find_yt_dlp({dir_ / "first", dir_ / "home"}));
}

}  // namespace
