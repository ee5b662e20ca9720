/*
 * Runs clip::install against a loopback HTTP server and a temporary model folder, then judges each
 * run by its status, the requests the server recorded, the progress reports and the files left on
 * disk. The fixture keeps a small, consistent repository as a map from file name to bytes, and its
 * route handlers look the bytes up at request time, so changing the map changes later answers. A
 * test usually seeds the folder with a partial file, overrides a route or edits the options before
 * it calls install(). The server's request log runs on across installs within a test, so counts
 * and indexes into it cover every run so far.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/clip/detail.h"
#include "library/clip/dims.h"
#include "library/clip/files.h"
#include "library/support/clip_fixtures.h"
#include "library/support/http_server.h"
#include "support/files.h"

namespace {

using namespace std::chrono_literals;
using test_support::HttpRequest;
using test_support::HttpResponse;
using test_support::HttpServer;
namespace fs = std::filesystem;

// Used both for the routes and for the source address in the options, so a file's request path is
// this root, a slash and its name.
constexpr const char* kRoot = "/openai/clip/resolve/main";

// The SHA-256 of `bytes` as lower-case hexadecimal text.
std::string sha256_of(std::string_view bytes) {
  clip::detail::Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

struct Report {
  // Bytes over all files, not of the current one: with vocab.json finished and 1000 bytes of
  // merges.txt written, done is 961143 + 1000 = 962143.
  uint64_t done;
  uint64_t total;
  // Lets EXPECT_EQ compare a single report or a whole vector of them.
  bool operator==(const Report&) const = default;
};

// A model repository on a loopback server and a model folder to install into.
class ClipInstall : public ::testing::Test {
 protected:
  ClipInstall() {
    // Tests below repeat these two sizes as literals, 961143 in the progress sums and 524619 in a
    // Content-Range header and an error text, so they have to change together.
    files_["vocab.json"] = test_support::padded_vocab(961143);
    files_["merges.txt"] = test_support::padded_merges(524619);
    files_["config.json"] = test_support::tiny_clip_config();
    // The tensors are derived from the very config that is served, so the weights fit it. This
    // needs config.json to be in the map already.
    auto config = clip_dims::read(files_["config.json"]).value();
    files_["model.safetensors"] = test_support::make_safetensors(test_support::tensors_for(config));
    for (const auto& [name, bytes] : files_) serve(name);
    // The tokenizer files with their sizes on record, as a source that has records gives them.
    pinned_ = {clip::kModelFiles[0], clip::kModelFiles[1], clip::kModelFiles[2],
               clip::kModelFiles[3]};
    // Entries 0 and 1 are the tokenizer files. The config and the weights keep no size here, so
    // install has to learn theirs from the server.
    pinned_[0].size = files_["vocab.json"].size();
    pinned_[1].size = files_["merges.txt"].size();
    options_.files = pinned_;
    options_.sources = {server_.url(kRoot)};
    // The server speaks plain http, and without this option install refuses such a source before
    // it sends a GET.
    options_.allow_loopback_http = true;
    options_.connect_timeout = 5s;
    options_.read_timeout = 5s;
  }

  // Serves the current bytes of `name` with Range support.
  void serve(const std::string& name) {
    // The name is captured by value because the handler outlives this call. The bytes are read on
    // each request, so a test that replaces files_[name] needs no new route.
    server_.route(path(name), [this, name](const HttpRequest& r) {
      std::lock_guard lock(mutex_);
      return test_support::serve_file(r, files_[name]);
    });
  }

  static std::string path(const std::string& name) { return std::string(kRoot) + "/" + name; }

  // Sums the map as it stands now. It equals the total install reports only while the options list
  // exactly the files in the map.
  uint64_t total() const {
    uint64_t sum = 0;
    for (const auto& [name, bytes] : files_) sum += bytes.size();
    return sum;
  }

  util::Status install() {
    // Each run starts with an empty list, so a second install in the same test can be checked
    // without the reports of the first.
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
    // HEAD requests are left out because install also asks for sizes. The path must match exactly,
    // so a request that followed a redirect elsewhere is not listed. Callers get copies, which
    // lets them use the non-const headers[...].
    std::vector<HttpRequest> out;
    for (auto& r : server_.requests())
      if (r.method == "GET" && r.path == path(name)) out.push_back(r);
    return out;
  }
  size_t all_gets() const {
    size_t n = 0;
    // The comparison adds 1 for a GET and 0 for any other method.
    for (auto& r : server_.requests()) n += r.method == "GET";
    return n;
  }

  // Compares the folder with the map's current bytes, then checks that no partial file is left. A
  // partial file takes the final name with its extension replaced, so merges.txt is collected in
  // merges.part.
  void expect_installed() {
    EXPECT_TRUE(clip::installed(folder_.path()));
    EXPECT_EQ(test_support::read_file(folder_ / "clip_tokenizer/vocab.json"), files_["vocab.json"]);
    EXPECT_EQ(test_support::read_file(folder_ / "clip_tokenizer/merges.txt"), files_["merges.txt"]);
    EXPECT_EQ(test_support::read_file(folder_ / "model.safetensors"), files_["model.safetensors"]);
    for (const char* part :
         {"clip_tokenizer/vocab.part", "clip_tokenizer/merges.part", "config.part", "model.part"})
      EXPECT_FALSE(fs::exists(folder_ / part)) << part;
  }

  // Held by the handlers that serve() installs and by the tests that swap bytes in files_ between
  // installs.
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  // Declared after the mutex and the map so that it is destroyed before them: its handlers use
  // both.
  HttpServer server_;
  test_support::TempDir folder_;
  std::array<clip::ModelFile, 4> pinned_;
  clip::InstallOptions options_;
  std::vector<Report> reports_;
};

// Starts from an empty folder, so each file takes exactly one GET, and that GET carries no Range
// header.
TEST_F(ClipInstall, FetchesEveryFileWithProgressThatAddsUp) {
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  expect_installed();
  for (const char* name : {"vocab.json", "merges.txt", "config.json", "model.safetensors"}) {
    auto requests = gets(name);
    ASSERT_EQ(requests.size(), 1u) << name;
    EXPECT_EQ(requests[0].headers.count("range"), 0u) << name;
  }
  // The sizes of the files no table gives are asked for first: the total never changes.
  ASSERT_FALSE(reports_.empty());
  // done may repeat from one report to the next but may not fall, across file boundaries as well
  // as within a file.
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
  // Counts every method, so even a HEAD to learn a size would fail the test. The sizes of the
  // config and weights must come from the files on disk.
  const size_t requests = server_.requests().size();
  auto again = install();
  ASSERT_TRUE(again.ok()) << again.error().full();
  EXPECT_EQ(server_.requests().size(), requests);
  const uint64_t vocab = 961143, merges = 524619, config = files_["config.json"].size();
  // One report for each file in table order, each with the running sum: 961143, then 961143 +
  // 524619 = 1485762, then that plus the config, then everything.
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
        // The first report past 1061143 lies more than 100000 bytes into merges.txt. The
        // stop_requested() test keeps stopped_at at that first value should another report follow.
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
  // Shows that the stop fell inside the file; a finished merges.txt would leave nothing to resume.
  EXPECT_LT(stopped_at, 524619u);

  // The stop source stays in its stopped state for good, so the rerun needs an empty token.
  options_.stop = {};
  auto rerun = install();
  ASSERT_TRUE(rerun.ok()) << rerun.error().full();
  auto requests = gets("merges.txt");
  // One GET from the stopped run and one from the rerun; index 1 is the resumed one. vocab.json
  // was complete when the stop came, so it is still at one GET.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].headers["range"], "bytes=" + std::to_string(stopped_at) + "-");
  EXPECT_EQ(gets("vocab.json").size(), 1u);
  expect_installed();
}

TEST_F(ClipInstall, AnAnswerWithoutRangeRestartsTheFile) {
  // The kept bytes are deliberately wrong. If the full answer were appended to them instead of
  // replacing them, the comparison in expect_installed() would fail.
  test_support::write_file(folder_ / "clip_tokenizer/merges.part", std::string(1000, 'x'));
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
    // The second request comes without a Range header and gets the whole file, which lets the
    // install finish.
    if (!r.headers.count("range")) return test_support::serve_file(r, files_["merges.txt"]);
    HttpResponse wrong;
    wrong.status = 206;
    // Header and body agree with each other: 500 to 524618 is 524119 bytes, the length of
    // substr(500). The start is what differs from the 1000 that was asked for, so install has to
    // compare it with its own offset.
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
  // The whole length announced, the body broken off after 1000 bytes. (A length announced
  // short is refused before any byte is written: see below.)
  HttpResponse cut = HttpResponse::ok("text/plain", files_["merges.txt"].substr(0, 1000));
  // The answer promises 524619 bytes but carries 1000, which looks to the client like a connection
  // lost midway.
  cut.claimed_length = files_["merges.txt"].size();
  server_.route(path("merges.txt"), cut);
  auto status = install();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "downloading clip_tokenizer/merges.txt");
  EXPECT_EQ(status.error().causes(), std::vector<std::string>{"got 1000 of 524619 bytes"});
  // The bytes that did arrive are good, so they stay for the next run to build on.
  EXPECT_EQ(test_support::read_file(folder_ / "clip_tokenizer/merges.part"),
            files_["merges.txt"].substr(0, 1000));
  EXPECT_TRUE(fs::exists(folder_ / "clip_tokenizer/vocab.json"));
  EXPECT_FALSE(fs::exists(folder_ / "config.json"));  // later files are not attempted

  // Puts the normal route back. The rerun then asks from byte 1000 on and receives the remaining
  // 523619 bytes.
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
  // These are the true first 100 bytes, so the resumed file can match byte for byte.
  test_support::write_file(folder_ / "model.part", weights.substr(0, 100));
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  // gets() looks only under the repository root, so the requests at the store are gathered by
  // hand.
  std::vector<HttpRequest> stored;
  for (auto& r : server_.requests())
    if (r.method == "GET" && r.path == "/store/model") stored.push_back(r);
  ASSERT_EQ(stored.size(), 1u);
  // The Range header has to be sent again to the redirect's target; without it the store would
  // answer with the whole file.
  EXPECT_EQ(stored[0].headers["range"], "bytes=100-");
  EXPECT_EQ(reports_.back(), (Report{total(), total()}));
  expect_installed();
}

TEST_F(ClipInstall, ServerErrorsNameTheFile) {
  // Replaces the route for every method. The same status on the weights gives a different message,
  // which is tested further down.
  server_.route(path("config.json"), HttpResponse::status_only(404));
  auto status = install();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().full(), "downloading config.json: the server answered 404");
  EXPECT_FALSE(fs::exists(folder_ / "config.part"));
}

TEST_F(ClipInstall, PartialFilesOfTheWholeOrLongerLength) {
  // As long as the file: renamed without a request. Longer: removed and fetched whole.
  test_support::write_file(folder_ / "clip_tokenizer/vocab.part", files_["vocab.json"]);
  // Five bytes too long, 524624 against a recorded 524619, so no range could complete it and the
  // download starts over.
  test_support::write_file(folder_ / "clip_tokenizer/merges.part", files_["merges.txt"] + "extra");
  // A final file of the wrong size is fetched again and replaced.
  test_support::write_file(folder_ / "config.json", "{");
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  // The recorded size alone shows that the partial file is complete in length, so no GET is
  // needed.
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
  // The last byte has offset size - 1, so a range that starts at size lies wholly past the end.
  // HTTP answers that with 416.
  EXPECT_EQ(gets("model.safetensors").at(0).headers["range"],
            "bytes=" + std::to_string(files_["model.safetensors"].size()) + "-");
  expect_installed();
}

TEST_F(ClipInstall, RefusesDamagedWeights) {
  const auto config = clip_dims::read(files_["config.json"]).value();
  auto missing = test_support::tensors_for(config);
  // The last tensor in the list is visual_projection.weight, the one the first case expects the
  // error to name.
  missing.pop_back();
  std::string sound = files_["model.safetensors"];
  std::string bad_length = sound;
  // A safetensors file starts with the header's length as a little-endian 64-bit number, so
  // raising the first byte by 8 makes the header claim 8 bytes more than it has.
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
      std::lock_guard lock(mutex_);
      // The route handler reads the map on each request, so the next install receives this case's
      // bytes.
      files_["model.safetensors"] = c.bytes;
    }
    auto status = install();
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.error().message(), "downloading model.safetensors") << c.what;
    EXPECT_EQ(status.error().causes().at(0), c.cause) << c.what;
    EXPECT_FALSE(fs::exists(folder_ / "model.safetensors")) << c.what;
    // A body that was cut off in transit is kept for resuming, but one that arrived whole and
    // failed its check is removed. Otherwise the next case would resume from damaged bytes.
    EXPECT_FALSE(fs::exists(folder_ / "model.part")) << c.what;
    EXPECT_FALSE(clip::installed(folder_.path())) << c.what;
  }
}

TEST_F(ClipInstall, ComparesPinnedHashes) {
  // Both texts are 18 bytes long with a version line and one pair, so neither size nor structure
  // separates them and the hash has to decide.
  const std::string good = "#version: 0.2\na b\n", bad = "#version: 0.2\nb c\n";
  const std::string pinned = sha256_of(good);
  // A table of one file with no size but with a hash, which shows that install works from the
  // table it is given and not from a fixed set of four.
  const std::array<clip::ModelFile, 1> table{
      {{"notes.txt", "notes.txt", clip::FileKind::Merges, std::nullopt, pinned, 1 << 20}}};
  options_.files = table;

  server_.route(path("notes.txt"), HttpResponse::ok("text/plain", bad));
  auto refused = install();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().full(),
            "downloading notes.txt: its SHA-256 is " + sha256_of(bad) + ", not " + pinned);
  EXPECT_FALSE(fs::exists(folder_ / "notes.txt"));
  EXPECT_FALSE(fs::exists(folder_ / "notes.part"));

  // A resumed file is hashed whole: the kept bytes and the rest.
  server_.route(path("notes.txt"),
                [good](const HttpRequest& r) { return test_support::serve_file(r, good); });
  // Keeps "#ve", so the request asks from byte 3 on. The digest must cover these 3 bytes and the
  // 15 that follow.
  test_support::write_file(folder_ / "notes.part", good.substr(0, 3));
  auto resumed = install();
  ASSERT_TRUE(resumed.ok()) << resumed.error().full();
  EXPECT_EQ(gets("notes.txt").back().headers["range"], "bytes=3-");
  EXPECT_EQ(test_support::read_file(folder_ / "notes.txt"), good);
}

// A repository laid out like the default one: its tokenizer files with the sizes on record for
// it, pinned by size and SHA-256 as the default's are, the config and weights by structure.
TEST_F(ClipInstall, ASourceLaidOutLikeTheDefaultInstalls) {
  const auto recorded = clip::files_of(clip::kDefaultSource);
  // The made-up files are padded to the recorded sizes, so those sizes stay in the table
  // unchanged.
  files_["vocab.json"] = test_support::padded_vocab(*recorded[0].size);
  files_["merges.txt"] = test_support::padded_merges(*recorded[1].size);
  const std::string vocab_sha = sha256_of(files_["vocab.json"]);
  const std::string merges_sha = sha256_of(files_["merges.txt"]);
  std::array<clip::ModelFile, 4> table{recorded[0], recorded[1], recorded[2], recorded[3]};
  // The bytes are not the recorded ones, so the hashes are replaced with those of the generated
  // files; the sizes and the other two entries stay as recorded.
  table[0].sha256 = vocab_sha;
  table[1].sha256 = merges_sha;
  options_.files = table;

  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  expect_installed();
  // Passes the same table to installed(), so the finished folder is checked against these records
  // too.
  EXPECT_TRUE(clip::installed(folder_.path(), table));
  EXPECT_EQ(reports_.back(), (Report{total(), total()}));
}

TEST(ClipSources, TheDefaultSourcesRecords) {
  const auto files = clip::files_of(clip::kDefaultSource);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].path, clip::kVocabPath);
  // The sizes and hashes are spelled out here a second time, so a change to the table has to be
  // made in both places.
  EXPECT_EQ(files[0].size, 862328u);
  EXPECT_EQ(files[0].sha256, "5047b556ce86ccaf6aa22b3ffccfc52d391ea4accdab9c2f2407da5b742d4363");
  EXPECT_EQ(files[1].path, clip::kMergesPath);
  EXPECT_EQ(files[1].size, 524657u);
  EXPECT_EQ(files[1].sha256, "f526393189112391ce6f9795d4695f704121ce452c3aad1f5335cc41337eba85");
  EXPECT_EQ(files[3].path, clip::kWeightsPath);
  // Comparing the data pointers shows that an address with a trailing slash finds the very same
  // table, not just an equal one.
  EXPECT_EQ(clip::files_of(std::string(clip::kDefaultSource) + "/").data(), files.data());
  // Another source has nothing on record: every file is checked by its structure.
  for (const auto& file : clip::files_of("https://mirror.test/clip/resolve/main")) {
    EXPECT_FALSE(file.size) << file.path;
    EXPECT_TRUE(file.sha256.empty()) << file.path;
  }
}

TEST_F(ClipInstall, AnAnnouncedLengthOtherThanTheRecordIsRefusedBeforeDownloading) {
  std::array<clip::ModelFile, 4> table{clip::kModelFiles[0], clip::kModelFiles[1],
                                       clip::kModelFiles[2], clip::kModelFiles[3]};
  // The record says 961043 while the server announces 961143.
  table[0].size = files_["vocab.json"].size() - 100;
  options_.files = table;
  auto status = install();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().full(),
            "downloading clip_tokenizer/vocab.json: the server announces " +
                std::to_string(files_["vocab.json"].size()) + " bytes, not " +
                std::to_string(*table[0].size));
  // No partial file exists, so the refusal came before anything was written.
  EXPECT_FALSE(fs::exists(folder_ / "clip_tokenizer/vocab.part"));
  EXPECT_FALSE(fs::exists(folder_ / "clip_tokenizer/vocab.json"));
}

TEST_F(ClipInstall, ASourceWithoutTheWeightsGivesWayToTheNext) {
  // This root serves three of the four files, and the "/empty" one below has no routes at all.
  // Both lack the weights, which is what install looks for when it chooses a source.
  const std::string bare_root = "/bare/resolve/main";
  for (const char* name : {"vocab.json", "merges.txt", "config.json"}) {
    server_.route(bare_root + "/" + name, [this, name](const HttpRequest& r) {
      std::lock_guard lock(mutex_);
      return test_support::serve_file(r, files_[name]);
    });
  }
  const std::string bare = server_.url(bare_root);
  const std::string empty = server_.url("/empty/resolve/main");

  // No source serves them: each says so, and nothing of the weights was fetched.
  options_.sources = {bare, empty};
  auto none = install();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().full(), "The model's weights are not at " + bare +
                                     "; The model's weights are not at " + empty);
  // The three files that the first source does have were not fetched either: the weights are
  // looked for before any download.
  for (const auto& r : server_.requests()) EXPECT_NE(r.method, "GET") << r.path;
  EXPECT_FALSE(clip::installed(folder_.path()));

  // The next source has them.
  options_.sources = {bare, server_.url(kRoot)};
  auto status = install();
  ASSERT_TRUE(status.ok()) << status.error().full();
  expect_installed();

  // A weights request that fails with a missing file at download time says the same.
  test_support::TempDir other;
  server_.route(bare_root + "/model.safetensors", [](const HttpRequest& r) {
    HttpResponse answer;
    // With HEAD refused by 405, the check made beforehand cannot tell whether the weights exist.
    // Install goes ahead, and the 404 to the GET must lead to the same message.
    answer.status = r.method == "HEAD" ? 405 : 404;  // no HEAD here: the GET tells
    return answer;
  });
  options_.sources = {bare};
  auto late = clip::install(other.path(), {}, options_);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().full(), "The model's weights are not at " + bare);
}

TEST_F(ClipInstall, RefusesTokenizerFilesOfAnotherShape) {
  options_.files = clip::kModelFiles;  // nothing on record: the structure decides
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    std::string cause;
  } cases[] = {
      {"no framing ids", "vocab.json", R"({"a": 0})", "vocab.json: <|startoftext|> is not 49406"},
      {"not json", "vocab.json", "<html>", "vocab.json"},
      {"no version line", "merges.txt", "a b\n", "merges: no version line"},
      {"no pairs", "merges.txt", "#version: 0.2\n", "merges: no pairs"},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(mutex_);
      // Each round first restores both files and then breaks one, so an error can come only from
      // the file under test. The order matters: restoring last would undo the damage.
      files_["vocab.json"] = test_support::padded_vocab(200);
      files_["merges.txt"] = test_support::padded_merges(200);
      files_[c.name] = c.bytes;
    }
    auto status = install();
    ASSERT_FALSE(status.ok()) << c.what;
    // Only the start of the cause is compared, so a case can give just the file name and leave the
    // rest of the text open.
    EXPECT_EQ(status.error().causes().at(0).substr(0, c.cause.size()), c.cause) << c.what;
    EXPECT_FALSE(clip::installed(folder_.path())) << c.what;
  }
}

TEST_F(ClipInstall, RefusesSourcesThatAreNotHttps) {
  options_.allow_loopback_http = false;
  auto status = install();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "the model source is not an https address");
  EXPECT_EQ(all_gets(), 0u);
  options_.allow_loopback_http = true;
  // The option admits loopback addresses only; plain http to another host is still refused.
  options_.sources = {"http://example.com/resolve/main"};
  EXPECT_FALSE(install().ok());
}

TEST_F(ClipInstall, OneInstallAtATimeInAFolder) {
  // The first install hangs inside the weights' request until released.
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, release = false;
  server_.route(path("model.safetensors"), [&](const HttpRequest& r) {
    // Only the GET is held up. A HEAD has to pass, or the first install would hang before it
    // reached the download.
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
  // Each run gets its own copy of the options, so stopping one leaves the other and options_
  // itself alone.
  clip::InstallOptions first = options_;
  first.stop = first_stop.get_token();
  // Written by the runner thread and read only after join(), so it needs no lock.
  util::Status first_result;
  std::thread runner([&] {
    first_result = clip::install(
        folder_.path(), [](uint64_t, uint64_t) {}, first);
  });
  {
    std::unique_lock lock(m);
    // Once the handler is inside, the first install is surely under way in the folder and the
    // second meets a lock that is held.
    cv.wait(lock, [&] { return inside; });
  }

  // A second install waits for the lock; stopped while it waits, it has fetched nothing.
  const size_t before = all_gets();
  std::stop_source second_stop;
  clip::InstallOptions second = options_;
  second.stop = second_stop.get_token();
  // Stopped before it starts, the second install returns instead of waiting for good. Its error is
  // a bare "cancelled" with no file name, because it had not begun on a file.
  second_stop.request_stop();
  auto waited = clip::install(
      folder_.path(), [](uint64_t, uint64_t) {}, second);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().message(), "cancelled");
  EXPECT_EQ(all_gets(), before);

  // The first, stopped, ends at its next piece; then a new install finishes the folder.
  first_stop.request_stop();
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  runner.join();
  ASSERT_FALSE(first_result.ok());
  EXPECT_EQ(first_result.error().full(), "downloading model.safetensors: cancelled");
  // options_ never received a stop token in this test, so this run goes through to the end.
  auto last = install();
  ASSERT_TRUE(last.ok()) << last.error().full();
  expect_installed();
}

}  // namespace
