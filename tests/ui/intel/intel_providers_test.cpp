/*
 * Tests how the intel entity works with AI providers: reading their statuses, choosing the active
 * one, asking about a picture, signing in and storing a key. The fixture hands the entity service
 * functions that answer from its own fields and record each call, so a test sets a field, calls
 * the entity through act() and checks the state left behind. Work meant for a thread runs inline,
 * or is parked until the test runs it, which makes the states in between visible. The last two
 * tests use real threads or processes instead, to cover a sign-in through script files and the
 * entity's end during a status read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "../model/library_model_test_support.h"
#include "library/util/folders.h"
#include "support/env_guard.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"

namespace {

using namespace std::chrono_literals;
using intel::ClaudeJob;

// The two statuses differ in the account details and the last flag. The provider choice accepts
// this one and passes over kInstalled.
const ai::Status kReadyStatus{"ann@example.com", "Max", true, true};
const ai::Status kInstalled{std::nullopt, std::nullopt, true, false};

class IntelProviders : public ModelTest {
 protected:
  // The items are seeded before open() so that the model finds them on loading. release_all() lets
  // the held thumbnail work finish, and the assertion stops a test early if the picture has no
  // thumbnail, since the asks send that file.
  void SetUp() override {
    ModelTest::SetUp();
    picture_ = seed_picture("cat.png", QColor(200, 40, 40));
    note_ = seed_item(records::ItemKind::Text, "a note");
    open();
    runner_->release_all();
    ASSERT_TRUE(m().thumb(picture_));
  }
  // The entity goes before the base fixture is torn down, because its services capture this
  // fixture and it was built on app_ and model_.
  void TearDown() override {
    intel_ = {};
    ModelTest::TearDown();
  }

  // Builds the entity on services that look up their answers at call time, not now. A test can
  // therefore change statuses_, answer_, launch_ or key_outcome_ between two steps and the next
  // call sees the new value.
  void start(std::map<ai::Provider, ai::Status> statuses) {
    statuses_ = std::move(statuses);
    intel::ProviderServices services;
    services.status = [this](ai::Provider p) {
      std::lock_guard lock(mutex_);
      ++status_reads_;
      // A provider missing from the map gets a default Status, inserted here, so start({}) means
      // that no provider is set up.
      return statuses_[p];
    };
    services.ask = [this](ai::Provider p, const fs::path& picture, std::string_view prompt,
                          std::stop_token) {
      asked_.push_back({p, picture, std::string(prompt)});
      return answer_;
    };
    services.launch_sign_in = [this](ai::Provider p) {
      launched_.push_back(p);
      return launch_;
    };
    services.save_key = [this](const std::string& key) {
      saved_.push_back(key);
      return key_outcome_;
    };
    services.forget_key = [this] { return key_outcome_; };
    // With hold_ off the job has finished before this returns; with it on, the job waits in held_
    // for the test to run or destroy it. threads_ counts both cases.
    services.start_thread = [this](std::function<void()> job) {
      ++threads_;
      if (hold_) {
        held_.push_back(std::move(job));
      } else {
        job();
      }
    };
    // The picture readings stay out of these tests.
    services.pumps.read = [](const fs::path&, const vision::Labeler*,
                             std::stop_token) -> util::Result<vision::Reading> {
      return util::Error("no readings here");
    };
    services.pumps.start_thread = [](const char*, std::function<void()> job) -> util::Status {
      job();
      return {};
    };
    intel_ = intel::new_intel(app_, model_, services);
    // Lets the results of the first status refresh reach the entity before the test looks at it.
    app_.run_until_idle();
  }
  const intel::Intel& in() const { return intel_.read(app_); }
  template <class F>
  void act(F&& f) {
    // Draining the app after the update delivers replies that jobs post back to the main thread,
    // so the checks after act() see the settled state.
    intel_.update(app_, [&](intel::Intel& i, intel::IntelContext& cx) { f(i, cx); });
    app_.run_until_idle();
  }
  // Gives nullopt when the item has no job entry, which is how a finished description shows.
  std::optional<ClaudeJob> job(const std::string& id) const {
    auto it = in().jobs().find(id);
    if (it == in().jobs().end()) return std::nullopt;
    return it->second;
  }
  void prefer(std::optional<ai::Provider> provider) {
    // Replaces the whole global Prefs, so every preference other than the provider returns to its
    // default.
    prefs::Prefs prefs;
    prefs.aiProvider = provider;
    app_.set_global(prefs);
  }

  struct Asked {
    ai::Provider provider;
    fs::path picture;
    std::string prompt;
  };
  std::string picture_, note_;
  kit::Entity<intel::Intel> intel_;
  std::mutex mutex_;
  std::map<ai::Provider, ai::Status> statuses_;
  int status_reads_ = 0;
  std::vector<Asked> asked_;
  util::Result<std::string> answer_ = std::string("{}");
  std::vector<ai::Provider> launched_;
  util::Status launch_;
  std::vector<std::string> saved_;
  util::Status key_outcome_;
  int threads_ = 0;
  bool hold_ = false;
  std::vector<std::function<void()>> held_;
};

TEST_F(IntelProviders, TheRefreshFillsTheListAndChoosesTheProvider) {
  start({{ai::Provider::ClaudeCode, kReadyStatus}, {ai::Provider::Codex, kInstalled}});
  // Three providers are listed although the map names two: the list does not depend on what is
  // installed.
  ASSERT_EQ(in().providers().size(), 3u);
  EXPECT_EQ(in().providers()[1].first, ai::Provider::Codex);
  EXPECT_EQ(in().status_of(ai::Provider::ClaudeCode), kReadyStatus);

  prefer(ai::Provider::Codex);  // not ready: passed over
  EXPECT_EQ(in().active_provider(app_), ai::Provider::ClaudeCode);
  statuses_[ai::Provider::Codex] = kReadyStatus;
  statuses_[ai::Provider::ClaudeApi] = kReadyStatus;
  // The entity keeps the statuses it last read, so the changed map counts after a refresh. Now all
  // three are ready and the preferred Codex wins; with no preference the choice falls back to
  // ClaudeCode.
  act([](intel::Intel& i, intel::IntelContext& cx) { i.refresh_providers(cx); });
  EXPECT_EQ(in().active_provider(app_), ai::Provider::Codex);
  prefer(std::nullopt);
  EXPECT_EQ(in().active_provider(app_), ai::Provider::ClaudeCode);
}

TEST_F(IntelProviders, AskingWithoutAProviderOrAPictureFailsAtOnce) {
  start({{ai::Provider::ClaudeCode, kInstalled}});
  // Taken after start(), whose refresh has already used a thread. An unchanged count later shows
  // that the ask failed before starting one.
  const int threads = threads_;
  act([&](intel::Intel& i, intel::IntelContext& cx) { i.ask(picture_, false, cx); });
  EXPECT_EQ(job(picture_),
            (ClaudeJob{ClaudeJob::Failed{"Choose an AI provider in Settings › Intelligence."}}));
  EXPECT_EQ(threads_, threads);

  // A ready provider gets the next ask past the provider check, so that the note fails for its
  // lack of a picture.
  statuses_[ai::Provider::Codex] = kReadyStatus;
  act([](intel::Intel& i, intel::IntelContext& cx) { i.refresh_providers(cx); });
  act([&](intel::Intel& i, intel::IntelContext& cx) { i.ask(note_, false, cx); });
  EXPECT_EQ(job(note_), (ClaudeJob{ClaudeJob::Failed{"This item has no picture yet."}}));
  EXPECT_TRUE(asked_.empty());
}

TEST_F(IntelProviders, ADescriptionBecomesCaptionAndTags) {
  start({{ai::Provider::Codex, kReadyStatus}});
  hold_ = true;
  act([&](intel::Intel& i, intel::IntelContext& cx) { i.ask(picture_, false, cx); });
  EXPECT_EQ(job(picture_), (ClaudeJob{ClaudeJob::Describing{}}));
  ASSERT_EQ(held_.size(), 1u);

  // Set after the ask but before the held job runs, which is when answer_ is read. The words
  // before the brace show that the object is found inside surrounding text, and "Red" comes back
  // as the tag "red".
  answer_ = std::string("Sure: {\"caption\": \"A red square.\", \"tags\": [\"Red\", \"square\"]}");
  held_[0]();
  app_.run_until_idle();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].provider, ai::Provider::Codex);
  EXPECT_EQ(asked_[0].picture, m().thumb(picture_)->path);
  EXPECT_EQ(asked_[0].prompt, ai::kDescribePrompt);
  // Success removes the job; the result lives on in the item's caption and tags.
  EXPECT_EQ(job(picture_), std::nullopt);
  EXPECT_EQ(*lib().item(picture_)->aiCaption, "A red square.");
  std::vector<std::string> tags;
  for (const auto& tag : lib().tags_for(picture_)) tags.push_back(tag.name);
  EXPECT_EQ(tags, (std::vector<std::string>{"red", "square"}));
}

TEST_F(IntelProviders, FailuresAndArtPromptsStayInTheJob) {
  start({{ai::Provider::ClaudeCode, kReadyStatus}});
  // The braces make this look like an object, so it gets as far as the JSON parser and fails
  // there. The check below compares just the prefix, leaving the parser's own wording free.
  answer_ = std::string("not json at all { oops }");
  act([&](intel::Intel& i, intel::IntelContext& cx) { i.ask(picture_, false, cx); });
  auto failed = job(picture_);
  ASSERT_TRUE(failed);
  const auto* text = std::get_if<ClaudeJob::Failed>(&failed->state);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->text.starts_with("the answer is not JSON: ")) << text->text;
  EXPECT_FALSE(lib().item(picture_)->aiCaption);

  answer_ = util::Error("Codex stopped: boom");
  act([&](intel::Intel& i, intel::IntelContext& cx) { i.ask(picture_, false, cx); });
  EXPECT_EQ(job(picture_), (ClaudeJob{ClaudeJob::Failed{"Codex stopped: boom"}}));

  answer_ = std::string("A moody watercolour.");
  act([&](intel::Intel& i, intel::IntelContext& cx) { i.ask(picture_, true, cx); });
  EXPECT_EQ(asked_.back().prompt, ai::kArtPrompt);
  EXPECT_EQ(job(picture_), (ClaudeJob{ClaudeJob::Prompt{"A moody watercolour."}}));

  // A thread that ends without an answer.
  hold_ = true;
  act([&](intel::Intel& i, intel::IntelContext& cx) { i.ask(picture_, true, cx); });
  // Destroys the job without running it. The entity must still hear of that, or the item would
  // stay in its waiting state.
  held_.clear();
  app_.run_until_idle();
  EXPECT_EQ(job(picture_), (ClaudeJob{ClaudeJob::Failed{"the request stopped"}}));
}

TEST_F(IntelProviders, SignInPollsUntilTheAccountShows) {
  start({{ai::Provider::ClaudeCode, kInstalled}});
  launch_ = util::Error("No such file or directory").context("could not open a terminal");
  act([](intel::Intel& i, intel::IntelContext& cx) { i.sign_in(ai::Provider::ClaudeCode, cx); });
  EXPECT_EQ(in().sign_in_error(),
            (std::pair{ai::Provider::ClaudeCode,
                       std::string("could not open a terminal: No such file or directory")}));
  EXPECT_EQ(in().signing_in(), std::nullopt);

  launch_ = {};
  act([](intel::Intel& i, intel::IntelContext& cx) { i.sign_in(ai::Provider::ClaudeCode, cx); });
  EXPECT_EQ(in().sign_in_error(), std::nullopt);
  EXPECT_EQ(in().signing_in(), ai::Provider::ClaudeCode);
  const int reads = status_reads_;
  // One check falls due every 2 s. The first two still read kInstalled and the third reads the
  // ready status, which gives three reads and ends the poll. The 10 s afterwards would have room
  // for five more.
  for (int check = 1; check <= 3; ++check) {
    if (check == 3) statuses_[ai::Provider::ClaudeCode] = kReadyStatus;
    app_.advance_clock(2s);
    app_.run_until_idle();
  }
  EXPECT_EQ(status_reads_, reads + 3);
  EXPECT_EQ(in().signing_in(), std::nullopt);
  EXPECT_EQ(in().status_of(ai::Provider::ClaudeCode), kReadyStatus);
  app_.advance_clock(10s);
  app_.run_until_idle();
  EXPECT_EQ(status_reads_, reads + 3);  // the poll ended
}

TEST_F(IntelProviders, SignInGivesUpAfterNinetyChecks) {
  start({});
  act([](intel::Intel& i, intel::IntelContext& cx) { i.sign_in(ai::Provider::ClaudeApi, cx); });
  EXPECT_EQ(launched_, (std::vector<ai::Provider>{ai::Provider::ClaudeApi}));
  const int reads = status_reads_;
  // 95 steps of 2 s run past the limit: the first 90, or 180 s, each read one status, and the last
  // five read nothing.
  for (int check = 0; check < 95; ++check) {
    app_.advance_clock(2s);
    app_.run_until_idle();
  }
  EXPECT_EQ(status_reads_, reads + 90);
  EXPECT_EQ(in().signing_in(), std::nullopt);
}

TEST_F(IntelProviders, TheKeyIsSavedOffTheMainThreadThenStatusesAreReadAgain) {
  start({});
  hold_ = true;
  act([](intel::Intel& i, intel::IntelContext& cx) { i.save_key("sk-secret", cx); });
  EXPECT_TRUE(saved_.empty());  // waits for its thread
  statuses_[ai::Provider::ClaudeApi] = kReadyStatus;
  // Taken out and the list cleared before it runs, so that the one job found in held_ afterwards
  // can only be the refresh that follows the save.
  auto job = std::move(held_.front());
  held_.clear();
  job();
  app_.run_until_idle();
  EXPECT_EQ(saved_, (std::vector<std::string>{"sk-secret"}));
  ASSERT_EQ(held_.size(), 1u);  // the refresh
  held_.front()();
  held_.clear();
  app_.run_until_idle();
  EXPECT_EQ(in().status_of(ai::Provider::ClaudeApi), kReadyStatus);
  EXPECT_EQ(in().key_error(), std::nullopt);

  hold_ = false;
  key_outcome_ = util::Error("this desktop has no secret store to keep the key in");
  act([](intel::Intel& i, intel::IntelContext& cx) { i.forget_key(cx); });
  EXPECT_EQ(in().key_error(), "this desktop has no secret store to keep the key in");
}

}  // namespace

namespace {

// The whole road with the library's own calls: a stand-in terminal "signs in" by writing the
// account file, and the poll picks it up.
TEST_F(IntelProviders, SignInWithAStandInTerminalEndsWhenTheAccountFileAppears) {
  test_support::EnvGuard env;
  const fs::path tools = home_.root() / "tools";
  write_file(tools / "claude", "#!/bin/sh\nexit 0\n");
  fs::permissions(tools / "claude", fs::perms::owner_all);
  // The script writes to another name and then renames it within the same directory, so neither
  // the poll nor the wait below can meet a half-written account file.
  write_file(tools / "x-terminal-emulator",
             "#!/bin/sh\nprintf '%s' '{\"oauthAccount\":{\"emailAddress\":\"cy@example.com\"}}' "
             "> \"$CLAUDE_CONFIG_DIR/part\" && mv \"$CLAUDE_CONFIG_DIR/part\" "
             "\"$CLAUDE_CONFIG_DIR/.claude.json\"\n");
  fs::permissions(tools / "x-terminal-emulator", fs::perms::owner_all);
  fs::create_directories(home_.root() / "config");
  // The tools directory comes first so its scripts win over installed programs; the system
  // directories stay because the script needs mv.
  env.set("PATH", tools.string() + ":/usr/bin:/bin");
  env.set("CLAUDE_CODE_EXECUTABLE", std::nullopt);
  env.set("CLAUDE_CONFIG_DIR", (home_.root() / "config").string());

  intel::ProviderServices services;
  services.start_thread = [](std::function<void()> job) { job(); };
  services.status = [](ai::Provider p) {
    return p == ai::Provider::ClaudeApi ? ai::Status{} : ai::status(p);
  };
  intel_ = intel::new_intel(app_, model_, services);
  app_.run_until_idle();
  act([](intel::Intel& i, intel::IntelContext& cx) { i.sign_in(ai::Provider::ClaudeCode, cx); });
  ASSERT_EQ(in().sign_in_error(), std::nullopt);
  ASSERT_EQ(in().signing_in(), ai::Provider::ClaudeCode);

  const fs::path account = home_.root() / "config/.claude.json";
  // The script runs in real time, apart from the app's clock, so this waits up to 1000 × 10 ms =
  // 10 s for the file. Advancing the clock by 2 s then makes one poll fall due.
  for (int i = 0; i < 1000 && !fs::exists(account); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(account));
  app_.advance_clock(2s);
  app_.run_until_idle();
  EXPECT_EQ(in().signing_in(), std::nullopt);
  EXPECT_EQ(in().status_of(ai::Provider::ClaudeCode).account, "cy@example.com");
}

// How long the stand-in takes to read the first provider's status.
constexpr std::chrono::milliseconds kStatusRead{100};

// The entity's end while the providers' statuses are being read on the services' own thread:
// the end waits for that thread (the job holds only the status call, never the services and
// their threads' owner, whose last copy would otherwise go on that very thread, unwaited).
TEST_F(IntelProviders, TheEndWaitsForAStatusReadUnderWay) {
  struct Read {
    std::promise<void> started;
    std::atomic<bool> ended = false;
  };
  auto read = std::make_shared<Read>();
  intel::ProviderServices services;
  services.status = [read](ai::Provider p) {
    // One provider alone signals, since setting a promise a second time throws.
    if (p == ai::kProviders.front()) {
      read->started.set_value();
      std::this_thread::sleep_for(kStatusRead);
      read->ended = true;
    }
    return ai::Status{};
  };
  intel::ModelServices model;
  // Accepts the model's job and drops it unrun, leaving the status read as the work under way.
  model.start_thread = [](std::function<void()>) -> util::Status { return {}; };
  intel_ = intel::new_intel(app_, model_, services, model);
  services = {};  // the entity holds the only copy
  // Waits until the read has begun, so the entity ends during its 100 ms sleep. Without the entity
  // waiting, ended would still be false below.
  read->started.get_future().wait();
  intel_ = {};
  app_.run_until_idle();
  EXPECT_TRUE(read->ended);
  // The status function holds a share of read, so a count of one proves that every copy of it, in
  // the services and in the job, has been destroyed.
  EXPECT_EQ(read.use_count(), 1);
}

}  // namespace
