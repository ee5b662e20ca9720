/*
 * Installs a small model's files from a loopback HTTP server into a temporary folder, then checks
 * the folder, the requests the server saw and the progress reported. The fixture builds the bytes
 * and gives each file a route; a test changes the bytes, a route or the folder before it installs.
 * Downloads gather in .part files beside the final ones, so planting or reading those shows when
 * an install resumes, starts a file over or throws it away. The server's request log grows through
 * a whole test, while the fixture's own install helper starts the reports afresh on each call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/clip_dims.h"
#include "library/clip_files.h"
#include "library/support/clip_fixtures.h"
#include "library/support/http_server.h"
#include "support/files.h"

namespace {

using namespace std::chrono_literals;
using test_support::HttpRequest;
using test_support::HttpResponse;
using test_support::HttpServer;
namespace fs = std::filesystem;

// Used both for the source address and for the routes, so the two cannot drift apart.
constexpr const char* kRoot = "/openai/clip/resolve/main";

// The figures of one progress call. The defaulted comparison lets a test compare a whole list of
// reports at once.
struct Report {
  uint64_t done;
  uint64_t total;
  bool operator==(const Report&) const = default;
};

// A model repository on a loopback server and a model folder to install into.
class ClipInstall : public ::testing::Test {
 protected:
  // The order matters: the weights are built from the dimensions read out of config.json, so the
  // config must be in the map first.
  ClipInstall() {
    // The vocabulary and the merges are padded to the exact lengths the installer expects of them;
    // the short-body test below sees 524619 named as the size of the merges.
    files_["vocab.json"] = test_support::padded_vocab(961143);
    files_["merges.txt"] = test_support::padded_merges(524619);
    files_["config.json"] = test_support::tiny_clip_config();
    auto config = clip_dims::read(files_["config.json"]).value();
    files_["model.safetensors"] = test_support::make_safetensors(test_support::tensors_for(config));
    for (const auto& [name, bytes] : files_) serve(name);
    options_.source = server_.url(kRoot);
    // The test server speaks plain http, which an install refuses without this setting.
    options_.allow_loopback_http = true;
    options_.connect_timeout = 5s;
    options_.read_timeout = 5s;
  }

  // Serves the current bytes of `name` with Range support.
  void serve(const std::string& name) {
    // The name is captured by value because the route outlives this call. The bytes are looked up
    // at each request, so a later change to files_ is served without a new route.
    server_.route(path(name), [this, name](const HttpRequest& r) {
      std::lock_guard lock(mutex_);
      return test_support::serve_file(r, files_[name]);
    });
  }

  static std::string path(const std::string& name) { return std::string(kRoot) + "/" + name; }

  // The sum over the map as it stands now, so it follows any change a test makes to the bytes.
  uint64_t total() const {
    uint64_t sum = 0;
    for (const auto& [name, bytes] : files_) sum += bytes.size();
    return sum;
  }

  util::Status install() {
    // Progress starts low again with each install; reports left from an earlier one would break
    // the checks on order and content.
    reports_.clear();
    return clip::install(
        folder_.path(),
        [this](uint64_t done, uint64_t total) {
          reports_.push_back({done, total});
        },
        options_);
  }

  // The GET requests for one file, in order.
  std::vector<HttpRequest> gets(const std::string& name) const {
    std::vector<HttpRequest> out;
    // Only GET counts as fetching. Questions about a file's size use another method and are left
    // out here and in all_gets.
    for (auto& r : server_.requests())
      if (r.method == "GET" && r.path == path(name)) out.push_back(r);
    return out;
  }
  size_t all_gets() const {
    size_t n = 0;
    for (auto& r : server_.requests()) n += r.method == "GET";
    return n;
  }

  // The state after any successful install: it counts as installed, the large files hold the
  // served bytes, and no partial file is left behind.
  void expect_installed() {
    EXPECT_TRUE(clip::installed(folder_.path()));
    EXPECT_EQ(test_support::read_file(folder_ / "clip_tokenizer/vocab.json"), files_["vocab.json"]);
    EXPECT_EQ(test_support::read_file(folder_ / "clip_tokenizer/merges.txt"), files_["merges.txt"]);
    EXPECT_EQ(test_support::read_file(folder_ / "model.safetensors"), files_["model.safetensors"]);
    for (const char* part :
         {"clip_tokenizer/vocab.part", "clip_tokenizer/merges.part", "config.part", "model.part"})
      EXPECT_FALSE(fs::exists(folder_ / part)) << part;
  }

  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  // Declared after the mutex and the map its handlers use. Members are destroyed in reverse order,
  // so the server goes before them.
  HttpServer server_;
  test_support::TempDir folder_;
  clip::InstallOptions options_;
  std::vector<Report> reports_;
};

TEST_F(ClipInstall, FetchesEveryFileWithProgressThatAddsUp) {
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  expect_installed();
  for (const char* name : {"vocab.json", "merges.txt", "config.json", "model.safetensors"}) {
    auto requests = gets(name);
    ASSERT_EQ(requests.size(), 1u) << name;
    // With no partial file in the folder there is nothing to resume, so the whole file must be
    // asked for.
    EXPECT_EQ(requests[0].headers.count("range"), 0u) << name;
  }
  // The sizes of the files no table gives are asked for first: the total never changes.
  ASSERT_FALSE(reports_.empty());
  // The finished bytes may repeat from one report to the next but never fall, and the last report
  // must reach the total exactly.
  uint64_t last = 0;
  for (const auto& r : reports_) {
    EXPECT_EQ(r.total, total());
    EXPECT_GE(r.done, last);
    last = r.done;
  }
  EXPECT_EQ(reports_.back(), (Report{total(), total()}));
}

TEST_F(ClipInstall, ACompleteFolderReportsEachFileAndFetchesNothing) {
  ASSERT_TRUE(install().ok());
  // Counts requests of every method, so even a question about a size would show up in the second
  // install.
  const size_t requests = server_.requests().size();
  auto again = install();
  ASSERT_TRUE(again.ok()) << again.error().full();
  EXPECT_EQ(server_.requests().size(), requests);
  const uint64_t vocab = 961143, merges = 524619, config = files_["config.json"].size();
  // One report for each file already in place, with the finished bytes added up: 961143, then
  // 961143 + 524619 = 1485762, and so on to the total.
  EXPECT_EQ(reports_, (std::vector<Report>{{vocab, total()},
                                           {vocab + merges, total()},
                                           {vocab + merges + config, total()},
                                           {total(), total()}}));
}

TEST_F(ClipInstall, AStoppedInstallResumesWithARange) {
  std::stop_source stop;
  options_.stop = stop.get_token();
  const uint64_t vocab = 961143;
  uint64_t stopped_at = 0;
  auto status = clip::install(
      folder_.path(),
      [&](uint64_t done, uint64_t) {
        // The count runs over the whole install, so the vocabulary's length is taken off to get
        // the position within the merges. The first report past 100000 bytes of them stops the
        // install, and the second condition keeps later reports from moving stopped_at.
        if (done > vocab + 100000 && !stop.stop_requested()) {
          stopped_at = done - vocab;
          stop.request_stop();
        }
      },
      options_);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().full(), "downloading clip_tokenizer/merges.txt: cancelled");
  // It stopped at the piece it was on: the partial file holds exactly what was reported.
  EXPECT_EQ(fs::file_size(folder_ / "clip_tokenizer/merges.part"), stopped_at);
  // The stop must fall inside the file, or there would be nothing left to resume.
  EXPECT_LT(stopped_at, 524619u);

  // The old token stays cancelled for good, so the rerun needs an empty one.
  options_.stop = {};
  auto rerun = install();
  ASSERT_TRUE(rerun.ok()) << rerun.error().full();
  auto requests = gets("merges.txt");
  // One request from the stopped run and one from the rerun. The vocabulary was complete before
  // the stop and is not fetched again.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].headers["range"], "bytes=" + std::to_string(stopped_at) + "-");
  EXPECT_EQ(gets("vocab.json").size(), 1u);
  expect_installed();
}

TEST_F(ClipInstall, AnAnswerWithoutRangeRestartsTheFile) {
  // The planted bytes are deliberately wrong: if the full answer were appended to them, the
  // content check at the end would fail.
  test_support::write_file(folder_ / "clip_tokenizer/merges.part", std::string(1000, 'x'));
  // A fixed answer that ignores the Range header and sends the whole file.
  server_.route(path("merges.txt"), HttpResponse::ok("text/plain", files_["merges.txt"]));
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  EXPECT_EQ(gets("merges.txt").at(0).headers["range"], "bytes=1000-");
  expect_installed();
}

TEST_F(ClipInstall, AWrongContentRangeRestartsTheFile) {
  test_support::write_file(folder_ / "clip_tokenizer/merges.part", std::string(1000, 'x'));
  // Answers every Range with the bytes from 500 on, as if the partial file were shorter.
  server_.route(path("merges.txt"), [this](const HttpRequest& r) {
    // The second attempt comes without a Range and gets the whole file, which lets the install
    // finish.
    if (!r.headers.count("range")) return test_support::serve_file(r, files_["merges.txt"]);
    HttpResponse wrong;
    // A partial answer that starts at 500 although 1000 was asked for. Appending it to the 1000
    // bytes at hand would give 1000 + 524119 = 525119 bytes, 500 too many.
    wrong.status = 206;
    wrong.headers.emplace_back("Content-Range", "bytes 500-524618/524619");
    wrong.body = files_["merges.txt"].substr(500);
    return wrong;
  });
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  auto requests = gets("merges.txt");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].headers["range"], "bytes=1000-");
  EXPECT_EQ(requests[1].headers.count("range"), 0u);
  expect_installed();
}

TEST_F(ClipInstall, AShortBodyFailsAndKeepsItsBytes) {
  server_.route(path("merges.txt"),
                HttpResponse::ok("text/plain", files_["merges.txt"].substr(0, 1000)));
  auto status = install();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "downloading clip_tokenizer/merges.txt");
  EXPECT_EQ(status.error().causes(), std::vector<std::string>{"got 1000 of 524619 bytes"});
  // What did arrive is kept, so the next install can go on from byte 1000.
  EXPECT_EQ(test_support::read_file(folder_ / "clip_tokenizer/merges.part"),
            files_["merges.txt"].substr(0, 1000));
  EXPECT_TRUE(fs::exists(folder_ / "clip_tokenizer/vocab.json"));
  EXPECT_FALSE(fs::exists(folder_ / "config.json"));  // later files are not attempted

  // Puts the normal route back in place of the short answer.
  serve("merges.txt");
  ASSERT_TRUE(install().ok());
  EXPECT_EQ(gets("merges.txt").back().headers["range"], "bytes=1000-");
  expect_installed();
}

TEST_F(ClipInstall, FollowsRedirectsToTheFileStoreAndResumesThere) {
  // Like the model-hosting endpoint: the repository address redirects to a file store.
  server_.route(path("model.safetensors"), HttpResponse::redirect("/store/model"));
  server_.route("/store/model", [this](const HttpRequest& r) {
    std::lock_guard lock(mutex_);
    return test_support::serve_file(r, files_["model.safetensors"]);
  });
  const std::string& weights = files_["model.safetensors"];
  // These are the true first 100 bytes, so the finished file is right only if the rest is joined
  // on at the same place.
  test_support::write_file(folder_ / "model.part", weights.substr(0, 100));
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  std::vector<HttpRequest> stored;
  for (auto& r : server_.requests())
    if (r.method == "GET" && r.path == "/store/model") stored.push_back(r);
  // The store is asked once, and the Range must survive the redirect for the resume to work there.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].headers["range"], "bytes=100-");
  EXPECT_EQ(reports_.back(), (Report{total(), total()}));
  expect_installed();
}

TEST_F(ClipInstall, ServerErrorsNameTheFile) {
  server_.route(path("config.json"), HttpResponse::status_only(404));
  auto status = install();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().full(), "downloading config.json: the server answered 404");
  // An error answer must not leave its body behind as the start of a partial file.
  EXPECT_FALSE(fs::exists(folder_ / "config.part"));
}

TEST_F(ClipInstall, PartialFilesOfTheWholeOrLongerLength) {
  // As long as the file: renamed without a request. Longer: removed and fetched whole.
  test_support::write_file(folder_ / "clip_tokenizer/vocab.part", files_["vocab.json"]);
  // Five bytes over the expected 524619. A file that is too long cannot be completed by a Range,
  // so it has to start over.
  test_support::write_file(folder_ / "clip_tokenizer/merges.part", files_["merges.txt"] + "extra");
  // A final file of the wrong size is fetched again and replaced.
  test_support::write_file(folder_ / "config.json", "{");
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  EXPECT_EQ(gets("vocab.json").size(), 0u);
  ASSERT_EQ(gets("merges.txt").size(), 1u);
  EXPECT_EQ(gets("merges.txt")[0].headers.count("range"), 0u);
  EXPECT_EQ(test_support::read_file(folder_ / "config.json"), files_["config.json"]);
  expect_installed();
}

TEST_F(ClipInstall, APartialFileTheServerCallsWholeIsKept) {
  // No size is known in advance for the weights: the server's 416 says the partial file is all.
  test_support::write_file(folder_ / "model.part", files_["model.safetensors"]);
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  // The Range begins one past the last byte, since the partial file is already whole; the server
  // has nothing to send for it.
  EXPECT_EQ(gets("model.safetensors").at(0).headers["range"],
            "bytes=" + std::to_string(files_["model.safetensors"].size()) + "-");
  expect_installed();
}

TEST_F(ClipInstall, RefusesDamagedWeights) {
  const auto config = clip_dims::read(files_["config.json"]).value();
  auto missing = test_support::tensors_for(config);
  // Drops the last tensor before the file is built, so the header and the data still agree and
  // only the list of tensors is incomplete.
  missing.pop_back();
  // A copy, because the loop below overwrites the map's entry.
  std::string sound = files_["model.safetensors"];
  std::string bad_length = sound;
  // The file starts with the header's length, lowest byte first, so this byte alone makes the
  // header seem longer.
  bad_length[0] = static_cast<char>(bad_length[0] + 8);  // the header runs into the data

  struct Case {
    const char* what;
    std::string bytes;
    std::string cause;
  } cases[] = {
      {"missing tensor", test_support::make_safetensors(missing),
       "the weights have no tensor visual_projection.weight"},
      {"damaged header", bad_length, "safetensors header"},
      {"cut short", sound.substr(0, sound.size() - 16), "safetensors header"},
  };
  for (const auto& c : cases) {
    {
      // The server's handler reads the same map under this mutex.
      std::lock_guard lock(mutex_);
      files_["model.safetensors"] = c.bytes;
    }
    auto status = install();
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.error().message(), "downloading model.safetensors") << c.what;
    EXPECT_EQ(status.error().causes().at(0), c.cause) << c.what;
    EXPECT_FALSE(fs::exists(folder_ / "model.safetensors")) << c.what;
    // Unlike a body that broke off, refused weights are removed: a resume would build on bad
    // bytes. It also lets the next case start without a partial file, while the smaller files stay
    // installed.
    EXPECT_FALSE(fs::exists(folder_ / "model.part")) << c.what;
    EXPECT_FALSE(clip::installed(folder_.path())) << c.what;
  }
}

TEST_F(ClipInstall, ComparesPinnedHashes) {
  constexpr std::string_view kPinned =
      "3fab5c181bd28a09b64397df76ae2bfaf1eac182979b5fdb7a342858004f36af";  // of "pinned"
  const std::array<clip::ModelFile, 1> table{
      {{"notes.txt", "notes.txt", clip::FileKind::Merges, std::nullopt, kPinned, 1 << 20}}};
  // Replaces the usual files with this single one, so the routes from the fixture are not used in
  // this test.
  options_.files = table;

  server_.route(path("notes.txt"), HttpResponse::ok("text/plain", "not pinned"));
  auto refused = install();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().full(),
            "downloading notes.txt: its SHA-256 is "
            "3a89063eb8a83838583a4f9790105344e5aa8558ce57edb145080b880fd1f1b8, not " +
                std::string(kPinned));
  EXPECT_FALSE(fs::exists(folder_ / "notes.txt"));
  // Neither name may keep the refused bytes, or the next install would take them for a finished
  // file or a start to build on.
  EXPECT_FALSE(fs::exists(folder_ / "notes.part"));

  // A resumed file is hashed whole: the kept bytes and the rest.
  server_.route(path("notes.txt"),
                [](const HttpRequest& r) { return test_support::serve_file(r, "pinned"); });
  // "pin" is 3 bytes, so the server is asked for the rest from byte 3, "ned". A hash over the
  // fetched part alone would not match.
  test_support::write_file(folder_ / "notes.part", "pin");
  auto resumed = install();
  ASSERT_TRUE(resumed.ok()) << resumed.error().full();
  EXPECT_EQ(gets("notes.txt").back().headers["range"], "bytes=3-");
  EXPECT_EQ(test_support::read_file(folder_ / "notes.txt"), "pinned");
}

TEST_F(ClipInstall, RefusesSourcesThatAreNotHttps) {
  options_.allow_loopback_http = false;
  auto status = install();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "the model source is not an https address");
  // The refusal comes before any file is fetched.
  EXPECT_EQ(all_gets(), 0u);
  options_.allow_loopback_http = true;
  // The setting covers loopback addresses only; plain http to another host is still refused.
  options_.source = "http://example.com/resolve/main";
  EXPECT_FALSE(install().ok());
}

TEST_F(ClipInstall, OneInstallAtATimeInAFolder) {
  // The first install hangs inside the weights' request until released.
  std::mutex m;
  std::condition_variable cv;
  // Both flags are guarded by m: the handler sets inside once the weights are asked for, and the
  // test sets release to let it answer.
  bool inside = false, release = false;
  server_.route(path("model.safetensors"), [&](const HttpRequest& r) {
    // Only the download hangs. The question about the size is answered at once, so the install
    // gets as far as the weights.
    if (r.method == "GET") {
      std::unique_lock lock(m);
      inside = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    }
    std::lock_guard lock(mutex_);
    return test_support::serve_file(r, files_["model.safetensors"]);
  });
  std::stop_source first_stop;
  // Each install gets its own copy of the options with its own stop token, so one can be cancelled
  // without the other.
  clip::InstallOptions first = options_;
  first.stop = first_stop.get_token();
  util::Status first_result;
  std::thread runner([&] {
    first_result = clip::install(
        folder_.path(), [](uint64_t, uint64_t) {}, first);
  });
  {
    std::unique_lock lock(m);
    // From here on the first install is known to be under way in the folder, held up in its last
    // file.
    cv.wait(lock, [&] { return inside; });
  }

  // A second install waits for the lock; stopped while it waits, it has fetched nothing.
  const size_t before = all_gets();
  std::stop_source second_stop;
  clip::InstallOptions second = options_;
  second.stop = second_stop.get_token();
  // Requested before the second install starts, so the outcome does not depend on timing.
  second_stop.request_stop();
  auto waited = clip::install(
      folder_.path(), [](uint64_t, uint64_t) {}, second);
  ASSERT_FALSE(waited.ok());
  // No file name comes before it, as it does for the first install below: this one ended before it
  // reached a file.
  EXPECT_EQ(waited.error().message(), "cancelled");
  EXPECT_EQ(all_gets(), before);

  // The first, stopped, ends at its next piece; then a new install finishes the folder.
  first_stop.request_stop();
  {
    // Changing the flag under the mutex keeps the handler from missing the wake-up between its
    // check and its wait.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // first_result is written by the runner thread, so it may be read only after the join.
  runner.join();
  ASSERT_FALSE(first_result.ok());
  EXPECT_EQ(first_result.error().full(), "downloading model.safetensors: cancelled");
  // Uses the fixture's options, which neither stop source touches, and succeeds only if the
  // stopped installs gave the folder up.
  auto last = install();
  ASSERT_TRUE(last.ok()) << last.error().full();
  expect_installed();
}

}  // namespace
