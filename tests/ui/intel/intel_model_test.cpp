#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "../model/library_model_test_support.h"
#include "library/clip/files.h"
#include "library/support/clip_fixtures.h"
#include "library/support/http_server.h"
#include "support/env_guard.h"
#include "ui/core/prefs.h"
#include "ui/core/settings.h"
#include "ui/desktop/stay_awake.h"
#include "ui/intel/intel.h"

namespace {

using namespace std::chrono_literals;
using intel::ModelState;
using test_support::HttpRequest;
using test_support::HttpResponse;

constexpr const char* kRoot = "/clip/resolve/main";
const fs::path kTinyClip = fs::path(VELLORAN_SOURCE_DIR) / "tests/library/fixtures/tiny-clip";

// A model repository serving the tiny model (its tokenizer padded to the real files' sizes) on
// a loopback server, a model folder, and an Intel over a small library whose installs run on
// threads the test joins.
class IntelModel : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    files_["vocab.json"] = read_file(kTinyClip / "clip_tokenizer/vocab.json");
    files_["vocab.json"].resize(961143, ' ');
    files_["merges.txt"] = read_file(kTinyClip / "clip_tokenizer/merges.txt");
    files_["merges.txt"].resize(524619, '\n');
    files_["config.json"] = read_file(kTinyClip / "config.json");
    files_["model.safetensors"] = read_file(kTinyClip / "model.safetensors");
    for (const auto& [name, bytes] : files_) {
      server_.route(std::string(kRoot) + "/" + name, [this, name](const HttpRequest& r) {
        if (name == "model.safetensors" && r.method == "GET") hold_weights();
        return test_support::serve_file(r, files_.at(name));
      });
    }
    baseline_awake_ = desktop::stay_awake_count();
  }
  void TearDown() override {
    release_weights();
    intel_ = {};
    for (auto& t : threads_) t.join();
    app_.run_until_idle();
    ModelTest::TearDown();
  }

  fs::path folder() const { return home_.root() / "model"; }

  intel::ModelServices services() {
    intel::ModelServices s;
    s.folder = [this]() -> util::Result<fs::path> { return folder(); };
    clip::InstallOptions options;
    options.sources = {server_.url(kRoot)};
    options.allow_loopback_http = true;
    options.connect_timeout = 5s;
    options.read_timeout = 5s;
    s.install = options;
    s.start_thread = [this](std::function<void()> job) -> util::Status {
      threads_.emplace_back(std::move(job));
      return {};
    };
    return s;
  }

  // Puts the model's files in the folder, as a finished install leaves them.
  void install_files() {
    write_file(folder() / clip::kVocabPath, files_["vocab.json"]);
    write_file(folder() / clip::kMergesPath, files_["merges.txt"]);
    write_file(folder() / clip::kConfigPath, files_["config.json"]);
    write_file(folder() / clip::kWeightsPath, files_["model.safetensors"]);
    ASSERT_TRUE(clip::installed(folder()));
  }

  void set_prefs(bool meaning, bool instant = true) {
    prefs::Prefs prefs;
    prefs.searchByMeaning = meaning;
    prefs.instantAi = instant;
    app_.set_global(prefs);
  }

  // Makes the entity and records every model state it notifies.
  void start() {
    intel_ = intel::new_intel(app_, model_, {}, services());
    seen_.push_back(state());
    subscriptions_.push_back(app_.observe<intel::Intel>(
        intel_, [this](const kit::Entity<intel::Intel>&, kit::App&) { seen_.push_back(state()); }));
  }

  const ModelState& state() const { return intel_.read(app_).model_state(); }
  intel::Intel& mut() {
    return intel_.update(app_, [](intel::Intel& i, intel::IntelContext&) -> intel::Intel& {
      return i;
    });
  }

  // Runs the main thread until `done` holds; the install runs on a thread of its own.
  template <class F>
  bool run_until(F done) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < give_up) {
      app_.run_until_idle();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  bool run_until_state(size_t variant) {
    return run_until([&] { return state().value.index() == variant; });
  }
  void join_installs() {
    for (auto& t : threads_) t.join();
    threads_.clear();
    app_.run_until_idle();
  }

  // The weights' GET waits while held.
  void hold_weights() {
    std::unique_lock lock(gate_mutex_);
    ++weights_waiting_;
    gate_cv_.wait(lock, [this] { return !weights_held_; });
  }
  void release_weights() {
    std::lock_guard lock(gate_mutex_);
    weights_held_ = false;
    gate_cv_.notify_all();
  }

  std::vector<HttpRequest> gets(const std::string& name) const {
    std::vector<HttpRequest> out;
    for (auto& r : server_.requests())
      if (r.method == "GET" && r.path == std::string(kRoot) + "/" + name) out.push_back(r);
    return out;
  }

  std::map<std::string, std::string> files_;
  test_support::HttpServer server_;
  std::mutex gate_mutex_;
  std::condition_variable gate_cv_;
  bool weights_held_ = false;
  int weights_waiting_ = 0;
  std::vector<std::thread> threads_;
  kit::Entity<intel::Intel> intel_;
  std::vector<ModelState> seen_;
  uint64_t baseline_awake_ = 0;
};

constexpr size_t kOff = 0, kDownloading = 1, kLoading = 2, kReady = 3, kFailed = 4;


TEST_F(IntelModel, TurningItOnDownloadsChecksAndOpensTheModel) {
  open();
  start();
  EXPECT_EQ(state(), ModelState{ModelState::Off{}});
  EXPECT_FALSE(mut().awake());
  EXPECT_EQ(intel_.read(app_).model_bytes(), clip::kDefaultSourceBytes);

  set_prefs(true);
  EXPECT_EQ(state(), (ModelState{ModelState::Downloading{0, 0}}));
  EXPECT_EQ(desktop::stay_awake_count(), baseline_awake_ + 1);
  ASSERT_TRUE(run_until_state(kReady)) << seen_.back().value.index();

  // Downloading with a rising count, then Loading once it reaches the total, then Ready.
  uint64_t total = 0;
  for (const auto& [name, bytes] : files_) total += bytes.size();
  std::vector<size_t> kinds;
  uint64_t last_done = 0;
  for (const auto& s : seen_) {
    if (kinds.empty() || kinds.back() != s.value.index()) kinds.push_back(s.value.index());
    if (auto* d = std::get_if<ModelState::Downloading>(&s.value); d && d->total) {
      EXPECT_EQ(d->total, total);
      EXPECT_GT(d->done, last_done);
      EXPECT_LT(d->done, total);
      last_done = d->done;
    }
  }
  EXPECT_EQ(kinds, (std::vector<size_t>{kOff, kDownloading, kLoading, kReady}));
  EXPECT_GT(last_done, 0u);
  EXPECT_TRUE(clip::installed(folder()));
  // The size the settings tell is now that of the files fetched.
  EXPECT_EQ(intel_.read(app_).model_bytes(), total);

  // The clip thread answers; the stay-awake request is gone.
  ASSERT_NE(mut().worker(), nullptr);
  auto embedding = mut().worker()->text("a small cat").get();
  ASSERT_TRUE(embedding.ok()) << embedding.error().full();
  EXPECT_EQ(embedding->size(), 32u);
  EXPECT_FALSE(mut().awake());
  EXPECT_EQ(desktop::stay_awake_count(), baseline_awake_);

  // Another preference change while Ready starts nothing.
  const size_t requests = server_.requests().size();
  intel::worker::ClipWorker* worker = mut().worker();
  set_prefs(true, false);
  join_installs();
  EXPECT_EQ(state(), ModelState{ModelState::Ready{}});
  EXPECT_EQ(mut().worker(), worker);
  EXPECT_EQ(server_.requests().size(), requests);
}

// A source without the weights says so and gives way to the next; the sources are asked at
// each preparation.
TEST_F(IntelModel, ASourceWithoutWeightsGivesWayAndTheSourcesAreAskedEachTime) {
  // A repository with everything but the weights.
  const std::string bare = server_.url("/bare/resolve/main");
  for (const char* name : {"vocab.json", "merges.txt", "config.json"}) {
    server_.route(std::string("/bare/resolve/main/") + name, [this, name](const HttpRequest& r) {
      return test_support::serve_file(r, files_.at(name));
    });
  }
  std::vector<std::string> roots{bare};
  intel::ModelServices s = services();
  s.sources = [&] { return roots; };
  open();
  intel_ = intel::new_intel(app_, model_, {}, s);
  set_prefs(true);
  ASSERT_TRUE(run_until_state(kFailed));
  EXPECT_EQ(std::get<ModelState::Failed>(state().value).message,
            "The model's weights are not at " + bare);
  join_installs();

  // The next source serves them: a preference change prepares again from the new list.
  roots = {bare, server_.url(kRoot)};
  set_prefs(true, false);
  ASSERT_TRUE(run_until_state(kReady));
  EXPECT_TRUE(clip::installed(folder()));
}

TEST_F(IntelModel, AnInstalledModelGoesStraightToLoadingAtLaunch) {
  install_files();
  open();
  set_prefs(true);
  start();
  EXPECT_EQ(state(), ModelState{ModelState::Loading{}});
  ASSERT_TRUE(run_until_state(kReady));
  for (const auto& s : seen_) EXPECT_FALSE(s.is<ModelState::Downloading>());
  EXPECT_TRUE(server_.requests().empty());  // the install only checked the files
  EXPECT_NE(mut().worker(), nullptr);
}

TEST_F(IntelModel, OffDuringTheDownloadIsOffAtOnceAndOnAgainResumes) {
  // Part of the weights from an earlier run, and the weights' answer held back.
  write_file(folder() / "model.part", files_["model.safetensors"].substr(0, 1000));
  weights_held_ = true;
  open();
  start();
  set_prefs(true);
  ASSERT_TRUE(run_until([&] {
    std::lock_guard lock(gate_mutex_);
    return weights_waiting_ == 1;
  }));
  ASSERT_TRUE(state().is<ModelState::Downloading>());
  // The providers' first statuses, read on a thread since the start, notify too: they are in.
  ASSERT_TRUE(run_until([&] { return !intel_.read(app_).providers().empty(); }));

  set_prefs(false);
  EXPECT_EQ(state(), ModelState{ModelState::Off{}});
  EXPECT_EQ(mut().worker(), nullptr);
  EXPECT_FALSE(mut().awake());
  EXPECT_EQ(desktop::stay_awake_count(), baseline_awake_);
  // The stopped install ends while its answer is still held; nothing it sends changes the
  // state.
  const size_t notes = seen_.size();
  join_installs();
  release_weights();
  EXPECT_EQ(state(), ModelState{ModelState::Off{}});
  EXPECT_EQ(seen_.size(), notes);

  set_prefs(true);
  EXPECT_EQ(state(), (ModelState{ModelState::Downloading{0, 0}}));
  ASSERT_TRUE(run_until_state(kReady));
  auto weights = gets("model.safetensors");
  ASSERT_GE(weights.size(), 2u);
  EXPECT_EQ(weights.front().headers["range"], "bytes=1000-");
  EXPECT_EQ(weights.back().headers["range"], "bytes=1000-");
  EXPECT_EQ(gets("vocab.json").size(), 1u);  // finished files are kept
  EXPECT_TRUE(clip::installed(folder()));
}

TEST_F(IntelModel, FailuresShowTheirTextAndAnotherPreferenceChangeRetries) {
  const std::string config_path = std::string(kRoot) + "/config.json";
  struct Case {
    const char* name;
    std::function<void()> break_it;
    std::function<void()> mend_it;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"download", [&] { server_.route(config_path, HttpResponse::status_only(404)); },
       [&] {
         server_.route(config_path, [this](const HttpRequest& r) {
           return test_support::serve_file(r, files_["config.json"]);
         });
       },
       "downloading config.json: the server answered 404"},
      // A vocabulary of the right size and outline that does not read: only opening the model
      // finds it.
      {"load",
       [&] {
         install_files();
         std::string broken = "{\"a\": ";
         broken.resize(files_["vocab.json"].size() - 1, ' ');
         broken += '}';
         write_file(folder() / clip::kVocabPath, broken);
       },
       [&] { write_file(folder() / clip::kVocabPath, files_["vocab.json"]); }, "vocab.json: "},
  };
  open();
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_prefs(false);
    join_installs();
    fs::remove_all(folder());
    c.break_it();
    set_prefs(true);
    ASSERT_TRUE(run_until_state(kFailed));
    // The error's full text (the reader's own message follows the load's context).
    auto* failed = std::get_if<ModelState::Failed>(&state().value);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message.substr(0, c.message.size()), c.message) << failed->message;
    EXPECT_EQ(mut().worker(), nullptr);
    EXPECT_FALSE(mut().awake());
    EXPECT_EQ(desktop::stay_awake_count(), baseline_awake_);

    // Failed stays until a preference changes; any change starts the preparation again.
    c.mend_it();
    join_installs();
    EXPECT_TRUE(state().is<ModelState::Failed>());
    set_prefs(true, false);
    EXPECT_FALSE(state().is<ModelState::Failed>());
    ASSERT_TRUE(run_until_state(kReady));
  }
}

TEST_F(IntelModel, ProgressCountsLivePicturesAndWhatIsDone) {
  const std::string read = seed_picture("read.png", QColor(10, 200, 10));
  const std::string empty_read = seed_picture("blank.png", QColor(10, 10, 200));
  const std::string embedded = seed_picture("embedded.png", QColor(200, 10, 10));
  const std::string trashed = seed_picture("trashed.png", QColor(200, 200, 10));
  const std::string hidden = seed_picture("hidden.png", QColor(10, 200, 200));
  seed_item(records::ItemKind::Image, "no file");                       // not counted
  seed_item(records::ItemKind::Link, "link", "https://example.test/");  // no file: not counted
  seed_item(records::ItemKind::Video, "video");                         // no thumbnail: not read
  seed_item(records::ItemKind::File, "file");                           // no thumbnail: not read
  seed_item(records::ItemKind::Text, "note");                           // never counted
  ASSERT_TRUE(seed().set_reading(read, "hello", {}).ok());
  ASSERT_TRUE(seed().set_reading(empty_read, "", {}).ok());
  ASSERT_TRUE(seed().set_reading(trashed, "gone", {}).ok());
  ASSERT_TRUE(
      seed().set_embedding(embedded, std::vector<float>(records::kEmbeddingSize, 0.5f)).ok());
  ASSERT_TRUE(
      seed().set_embedding(trashed, std::vector<float>(records::kEmbeddingSize, 0.5f)).ok());
  ASSERT_TRUE(seed().set_trashed({trashed}, true).ok());
  ASSERT_TRUE(seed().set_hidden({hidden}, true).ok());
  open();
  start();
  // Pictures: read, blank, embedded, hidden, the video and the file; the video and the file have
  // nothing to read until they have a thumbnail.
  EXPECT_EQ(mut().reading_progress(app_), (std::pair<uint64_t, uint64_t>{2, 4}));
  EXPECT_EQ(mut().embedding_progress(app_), (std::pair<uint64_t, uint64_t>{1, 6}));
}

TEST(InstallProgress, PassesAboutAHundredthAndAlwaysTheEnd) {
  struct Case {
    uint64_t total, step;
    size_t at_least, at_most;
  };
  for (const Case& c :
       std::vector<Case>{{304386143, 65536, 98, 101}, {1000, 1, 90, 101}, {50, 1, 50, 50}}) {
    intel::InstallProgress gate;
    size_t passed = 0;
    uint64_t last = 0;
    for (uint64_t done = c.step; done <= c.total; done += c.step) {
      if (gate.pass(done, c.total)) {
        ++passed;
        last = done;
      }
    }
    if (c.total % c.step) passed += gate.pass(c.total, c.total);
    EXPECT_LE(passed, c.at_most) << c.total;
    EXPECT_GE(passed, c.at_least) << c.total;
    EXPECT_TRUE(last == c.total || c.total % c.step) << c.total;
  }
  // A count below the last one sent (a file restarted) waits for a hundredth again.
  intel::InstallProgress gate;
  EXPECT_TRUE(gate.pass(500, 1000));
  EXPECT_FALSE(gate.pass(100, 1000));
  EXPECT_FALSE(gate.pass(510, 1000));
  EXPECT_TRUE(gate.pass(511, 1000));
  EXPECT_TRUE(gate.pass(1000, 1000));
}

}  // namespace

// The download roots: the environment variable's, the settings file's, then the public one;
// asked again at each preparation, so a changed settings file needs no restart.
TEST(ModelServices, SourcesFromTheEnvironmentThenTheSettingsFileReadEachTime) {
  TempHome home;
  test_support::EnvGuard env;
  env.set(clip::kSourceEnv, std::nullopt);
  const intel::ModelServices services = intel::ModelServices{}.with_defaults();
  using Roots = std::vector<std::string>;
  EXPECT_EQ(services.sources(), Roots{std::string(clip::kDefaultSource)});

  settings::Settings file;
  file.clipModelSource = "https://mirror.test/clip/resolve/main/";
  file.save();
  EXPECT_EQ(services.sources(),
            (Roots{"https://mirror.test/clip/resolve/main", std::string(clip::kDefaultSource)}));

  env.set(clip::kSourceEnv, "https://env.test/m");
  EXPECT_EQ(services.sources(), (Roots{"https://env.test/m", "https://mirror.test/clip/resolve/main",
                                       std::string(clip::kDefaultSource)}));

  // Tests and callers that name their own options keep their sources.
  intel::ModelServices own;
  own.install.emplace().sources = {"https://own.test"};
  EXPECT_EQ(own.with_defaults().sources(), Roots{"https://own.test"});
}
