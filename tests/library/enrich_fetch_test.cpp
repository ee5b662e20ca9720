/*
 * Runs enrich::fetch against a local HTTP server and checks the page it returns or the error it
 * reports. Each test registers its routes on the fixture's server first, then fetches with the
 * fixture's settings, tightening them beforehand where a deadline or a stop is under test.
 * Successful fetches are judged by content type, body, final address and the cut-short flag.
 * Failures to complete an exchange carry the message "fetch" plus the address with the reason as a
 * cause, while an HTTP error status has a text of its own.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "library/enrich.h"
#include "library/support/http_server.h"

namespace {

using namespace std::chrono_literals;
using test_support::HttpResponse;
using test_support::HttpServer;

class EnrichFetch : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may change these settings without
  // touching the next one. The limits keep a hung exchange from holding up the run.
  EnrichFetch() {
    settings_.connect_timeout = 2s;
    settings_.deadline = 5s;
  }
  HttpServer server_;
  enrich::FetchSettings settings_;
};

TEST_F(EnrichFetch, SendsTheFixedHeadersAndReadsTheResponse) {
  // The capitals and the blank before the semicolon are deliberate: getting "text/html" back needs
  // the parameter dropped, the blank trimmed and the letters lowered.
  server_.route("/page", HttpResponse::ok("Text/HTML ; charset=utf-8", "<p>hello</p>"));
  auto page = enrich::fetch(server_.url("/page"), 1000, settings_);
  ASSERT_TRUE(page.ok()) << page.error().full();
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_EQ(page->body, "<p>hello</p>");
  EXPECT_EQ(page->final_url.href(), server_.url("/page"));

  auto request = server_.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.headers["user-agent"],
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
            "Gecko) Version/18.0 Safari/605.1.15");
  EXPECT_EQ(request.headers["accept"], "text/html,application/xhtml+xml,image/*;q=0.9,*/*;q=0.8");
  EXPECT_EQ(request.headers["accept-language"], "en");
}

TEST_F(EnrichFetch, WithoutContentTypeTheBodyIsPlainText) {
  // Built by hand because ok() takes a content type, and this answer must go out without one.
  HttpResponse bare;
  bare.body = "just bytes";
  server_.route("/bare", bare);
  auto page = enrich::fetch(server_.url("/bare"), 1000, settings_);
  ASSERT_TRUE(page.ok()) << page.error().full();
  EXPECT_EQ(page->content_type, "text/plain");
}

TEST_F(EnrichFetch, FollowsRedirectsUpToTheLimit) {
  // /hop0 to /hop8 each redirect to the next number and /hop9 answers. Starting at /hop1 takes
  // eight redirects, starting at /hop0 takes nine, so the two fetches pin the limit at exactly
  // eight.
  for (int i = 0; i < 9; ++i) {
    server_.route("/hop" + std::to_string(i),
                  HttpResponse::redirect("/hop" + std::to_string(i + 1)));
  }
  server_.route("/hop9", HttpResponse::ok("text/plain", "arrived"));

  auto eight = enrich::fetch(server_.url("/hop1"), 100, settings_);
  ASSERT_TRUE(eight.ok()) << eight.error().full();
  EXPECT_EQ(eight->body, "arrived");
  EXPECT_EQ(eight->final_url.href(), server_.url("/hop9"));

  const std::string nine = server_.url("/hop0");
  auto too_many = enrich::fetch(nine, 100, settings_);
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error().message(), "fetch " + nine);
  // The reason is a cause below the message; its wording is left open here.
  EXPECT_FALSE(too_many.error().causes().empty());
}

TEST_F(EnrichFetch, AnErrorStatusNamesTheAddress) {
  const std::string missing = server_.url("/missing");
  auto result = enrich::fetch(missing, 100, settings_);
  ASSERT_FALSE(result.ok());
  // full() joins the message and its causes, so this also shows that nothing is added to the
  // status text.
  EXPECT_EQ(result.error().full(), missing + " answered 404");
}

TEST_F(EnrichFetch, CutsTheBodyAtTheLimitAndSaysSo) {
  // The same 300,000 bytes told by their length, by a length claiming 2 GB, and in chunks.
  const auto variants = test_support::length_variants(
      HttpResponse::ok("application/octet-stream", std::string(300000, 'z')));
  for (const auto& [name, response] : variants) {
    SCOPED_TRACE(name);
    server_.route("/" + name, response);
    auto big = enrich::fetch(server_.url("/" + name), 1000, settings_);
    ASSERT_TRUE(big.ok()) << big.error().full();
    EXPECT_EQ(big->body, std::string(1000, 'z'));
    EXPECT_TRUE(big->cut_short);
  }
  // The variant claiming 2 GB is left out, since its promised length never arrives. A limit equal
  // to the size, 300000 of 300000, must not count as a cut.
  for (const char* whole : {"/sized", "/chunked"}) {
    auto exact = enrich::fetch(server_.url(whole), 300000, settings_);
    ASSERT_TRUE(exact.ok()) << exact.error().full();
    EXPECT_EQ(exact->body.size(), 300000u);
    EXPECT_FALSE(exact->cut_short) << whole;
  }
}

TEST_F(EnrichFetch, GivesUpAtTheDeadline) {
  HttpResponse slow = HttpResponse::ok("text/plain", "late");
  slow.delay = 10s;
  server_.route("/slow", slow);
  // Far below the route's 10 s delay. A fetch that ignored the deadline would come back with
  // "late" and fail the check on ok().
  settings_.deadline = 300ms;
  const std::string address = server_.url("/slow");
  auto result = enrich::fetch(address, 100, settings_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "fetch " + address);
}

// A stop (an add stopped at a quit) ends an exchange that would take much longer.
TEST_F(EnrichFetch, AStopEndsTheExchange) {
  HttpResponse slow = HttpResponse::ok("image/png", "late");
  slow.delay = 10s;
  server_.route("/slow", slow);
  // Set before the fetch starts, so no second thread is needed. The settings hold a pointer to
  // this local, which must outlive the call.
  std::atomic<bool> stop{true};
  settings_.stop = &stop;
  const std::string address = server_.url("/slow");
  auto result = enrich::fetch(address, 100, settings_);
  ASSERT_FALSE(result.ok());
  // The full text matters: with the stop ignored, the fixture's 5 s deadline would still end the
  // fetch, but for another reason.
  EXPECT_EQ(result.error().full(), "fetch " + address + ": stopped");
}

TEST_F(EnrichFetch, RefusesWhatIsNotAWebAddress) {
  // A port nobody listens on: bound, then released.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one, and getsockname then tells which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

  // An unparsable text, a scheme other than the web's and a refused connection all end in the same
  // message form.
  for (const std::string& address :
       {std::string("not an address"), std::string("file:///etc/passwd"), closed}) {
    auto result = enrich::fetch(address, 100, settings_);
    ASSERT_FALSE(result.ok()) << address;
    EXPECT_EQ(result.error().message(), "fetch " + address);
  }
}

}  // namespace
