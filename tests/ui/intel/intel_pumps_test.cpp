#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>

#include <pthread.h>

#include "intel_test_support.h"

#include "library/util/sqlite.h"
#include "library/vision_labels.h"
#include "support/numbered_name.h"
#include "ui/desktop/stay_awake.h"
#include "ui/intel/intel_pumps.h"

namespace {

using records::ItemKind;

// Holds the stand-in model's picture answers until the test lets one through.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    cv_.wait(lock, [&] { return open_ > 0; });
    --open_;
    --waiting_;
  }
  void open_once() {
    std::lock_guard lock(mutex_);
    ++open_;
    cv_.notify_all();
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int waiting_ = 0;
  int open_ = 0;
};

class IntelPumps : public IntelTest {
 protected:
  // Runs the main thread until `done` holds; answers come from the clip thread.
  template <class F>
  bool run_until(F done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      app_.run_until_idle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The embedded item ids in the database, in insertion order.
  std::vector<std::string> embedded_rows() {
    std::vector<std::string> ids;
    auto db =
        util::sql::Connection::open((root() / "library.sqlite").string(), SQLITE_OPEN_READONLY);
    EXPECT_TRUE(db.ok());
    auto stmt =
        db->prepare("SELECT itemId FROM embedding WHERE kind = 'clip-image' ORDER BY rowid");
    EXPECT_TRUE(stmt.ok());
    for (auto row = stmt->step(); row.ok() && *row; row = stmt->step())
      ids.push_back(stmt->column_text(0));
    return ids;
  }
};

TEST_F(IntelPumps, PictureOfChoosesTheFileOrTheThumbnail) {
  const std::string with_thumb = seed_picture("a.png", QColor(10, 200, 10));
  open();
  runner_->release_all();
  ASSERT_TRUE(m().thumb(with_thumb));
  const fs::path own = *lib().item(with_thumb)->path;
  const fs::path thumb = m().thumb(with_thumb)->path;

  struct Case {
    const char* name;
    ItemKind kind;
    bool thumbnail;  // the model has a thumbnail for the item
    bool file;       // the stored file exists
    std::optional<float> width, height;
    std::optional<uint64_t> size;
    bool trashed;
    std::optional<fs::path> want;
  };
  const std::vector<Case> cases = {
      {"small picture, no thumbnail", ItemKind::Image, false, true, 1200, 800, 5'000'000, false,
       own},
      {"small picture with thumbnail", ItemKind::Image, true, true, 1200, 800, 5'000'000, false,
       own},
      {"wide picture, no thumbnail", ItemKind::Image, false, true, 4000, 3000, 100, false,
       std::nullopt},
      {"wide picture with thumbnail", ItemKind::Image, true, true, 4000, 3000, 100, false, thumb},
      {"heavy picture, no size", ItemKind::Image, true, true, std::nullopt, std::nullopt, 6'000'001,
       false, thumb},
      {"exactly the byte limit", ItemKind::Image, true, true, std::nullopt, std::nullopt, 6'000'000,
       false, own},
      {"only a width", ItemKind::Image, true, true, 5000, std::nullopt, 10, false, own},
      {"missing file", ItemKind::Image, true, false, 100, 100, 10, false, std::nullopt},
      {"link with its picture", ItemKind::Link, false, true, 100, 100, 10, false, own},
      {"video with thumbnail", ItemKind::Video, true, true, {}, {}, {}, false, thumb},
      {"file without thumbnail", ItemKind::File, false, true, {}, {}, {}, false, std::nullopt},
      {"note", ItemKind::Text, true, true, {}, {}, {}, false, std::nullopt},
      {"in the Trash", ItemKind::Image, true, true, 100, 100, 10, true, std::nullopt},
  };
  for (const Case& c : cases) {
    records::Item item;
    item.id = c.thumbnail ? with_thumb : "no-thumbnail";
    item.kind = c.kind;
    item.path = c.file ? own : own.parent_path() / "gone.png";
    item.width = c.width;
    item.height = c.height;
    item.fileSize = c.size;
    if (c.trashed) item.deletedAt = 1.0;
    EXPECT_EQ(intel::picture_of(item, m()), c.want) << c.name;
  }
}

TEST_F(IntelPumps, ReadsNewestFirstAndSkipsWhatHasNoPicture) {
  const std::string oldest = seed_picture("oldest.png", QColor(200, 10, 10));
  const std::string gone = seed_picture("gone.png", QColor(10, 10, 200));
  const std::string trashed = seed_picture("trashed.png", QColor(10, 100, 200));
  seed_item(ItemKind::Text, "a note");
  const std::string newest = seed_picture("newest.png", QColor(10, 200, 10));
  ASSERT_TRUE(seed().set_trashed({trashed}, true).ok());
  fs::remove(*seed().library()->item(gone)->path);
  read_answer = [](const fs::path& picture) -> util::Result<vision::Reading> {
    vision::Reading reading{picture.stem().string() == "newest" ? "" : "hello", {}};
    for (int i = 0; i < 8; ++i) reading.labels.push_back({"label" + std::to_string(i), 0.5f});
    return reading;
  };
  open();
  set_prefs(/*instant_ai=*/false, false);
  start_intel();
  EXPECT_TRUE(read_.empty()) << "no reading with Instant AI off";

  set_prefs(true, false);
  ASSERT_EQ(read_.size(), 2u);
  EXPECT_EQ(read_[0].stem(), "newest");
  EXPECT_EQ(read_[1].stem(), "oldest");
  EXPECT_EQ(*lib().item(newest)->ocrText, "") << "no text found is still a reading";
  EXPECT_EQ(*lib().item(oldest)->ocrText, "hello");
  EXPECT_EQ(lib().tags_for(oldest).size(), intel::kReadingLabels);
  EXPECT_FALSE(lib().item(gone)->ocrText);
  EXPECT_FALSE(in().pumps().read_tried.contains(gone)) << "a missing file is never marked";
  EXPECT_FALSE(in().pumps().read_tried.contains(trashed));
  // The missing file is never read, so it is not waited for.
  EXPECT_EQ(in().reading_progress(app_), std::make_pair(uint64_t{2}, uint64_t{2}));

  // Later library changes look again, and nothing read is read twice.
  with([&](model::LibraryModel& model, model::ModelContext& cx) {
    model.set_favourite({oldest}, true, cx);
  });
  app_.run_until_idle();
  EXPECT_EQ(read_.size(), 2u);
}

// A library whose picture files are gone (an emptied items folder, a copy without its files):
// the pump looks for each file once, and a turn of the main thread looks for a few hundred at
// most, so that neither the first frame nor every later change waits on the whole library.
TEST_F(IntelPumps, MissingFilesAreLookedForOnceAndInTurns) {
  constexpr int kGone = 300;
  const std::string oldest = seed_picture("oldest.png", QColor(200, 10, 10));
  for (int i = 0; i < kGone; ++i) {
    const std::string gone = seed_picture("gone-" + std::to_string(i) + ".png", QColor(10, 10, i));
    fs::remove(*seed().library()->item(gone)->path);
  }
  open();
  runner_->release_all();  // the model's own look at every file, at its start
  start_intel();
  EXPECT_TRUE(read_.empty()) << "the first turn stopped short of the oldest picture";
  EXPECT_EQ(in().reading_progress(app_), std::make_pair(uint64_t{0}, uint64_t{1}))
      << "files found gone are not waited for";

  app_.advance_clock(kit::milliseconds(5));
  app_.run_until_idle();
  ASSERT_EQ(read_.size(), 1u);
  EXPECT_EQ(read_[0].stem(), "oldest");
  EXPECT_EQ(in().reading_progress(app_), std::make_pair(uint64_t{1}, uint64_t{1}));
}

// Readings run one after another on one kept thread, whose text engine is then made once.
TEST(PumpServices, ReadingsShareOneKeptThread) {
  const intel::PumpServices services = intel::PumpServices{}.with_defaults();
  std::vector<std::thread::id> threads;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::promise<void> ran;
    ASSERT_TRUE(services.run_reading([&] {
      threads.push_back(std::this_thread::get_id());
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      names.emplace_back(name);
      ran.set_value();
    }).ok());
    ran.get_future().wait();
  }
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads[1], threads[0]);
  EXPECT_EQ(threads[2], threads[0]);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(names, (std::vector<std::string>{"vision", "vision", "vision"}));
}

TEST_F(IntelPumps, ALargePictureWaitsForItsThumbnail) {
  const std::string large = seed_picture("large.png", QColor(100, 100, 100), 4000, 3000);
  open();
  start_intel();
  EXPECT_TRUE(read_.empty());
  EXPECT_FALSE(in().pumps().read_tried.contains(large));

  runner_->release_all();  // the thumbnail is made; the model's notice runs the pump
  app_.run_until_idle();
  ASSERT_EQ(read_.size(), 1u);
  EXPECT_EQ(read_[0], m().thumb(large)->path);
}

TEST_F(IntelPumps, AFailedReadingIsNotRetriedAndHoldsNoWakeRequest) {
  const std::string picture = seed_picture("p.png", QColor(1, 2, 3));
  read_answer = [](const fs::path&) -> util::Result<vision::Reading> {
    return util::Error("Vision: broken");
  };
  open();
  const uint64_t awake_before = desktop::stay_awake_count();
  hold_ = true;
  start_intel();
  ASSERT_EQ(held_.size(), 1u);
  EXPECT_TRUE(in().pumps().reading);
  EXPECT_EQ(desktop::stay_awake_count(), awake_before + 1) << "a reading keeps the machine awake";

  release_one();
  EXPECT_FALSE(in().pumps().reading);
  EXPECT_EQ(desktop::stay_awake_count(), awake_before);
  EXPECT_FALSE(lib().item(picture)->ocrText);
  EXPECT_TRUE(in().pumps().read_tried.contains(picture));
  EXPECT_TRUE(held_.empty()) << "tried once per run";

  // A thread that cannot be made leaves the pump idle and the next item marked.
  const std::string second = seed_picture("q.png", QColor(3, 2, 1));
  thread_error_ = util::Error("no threads");
  with([](model::LibraryModel&, model::ModelContext& cx) { cx.notify(); });
  app_.run_until_idle();
  EXPECT_FALSE(in().pumps().reading);
  EXPECT_TRUE(in().pumps().read_tried.contains(second));
}

TEST_F(IntelPumps, ProgressCountsOnlyWhatThePumpReadsOrWillRead) {
  using Progress = std::pair<uint64_t, uint64_t>;
  const std::string fails = seed_picture("fails.png", QColor(9, 9, 9));
  const std::string reads = seed_picture("reads.png", QColor(200, 9, 9));
  seed_item(ItemKind::File, "notes.txt");  // no thumbnail: nothing to read
  seed_item(ItemKind::Video, "clip");      // no thumbnail yet
  read_answer = [](const fs::path& picture) -> util::Result<vision::Reading> {
    if (picture.stem() == "fails") return util::Error("Vision: broken");
    return vision::Reading{"text", {}};
  };
  open();
  hold_ = true;
  start_intel();
  ASSERT_EQ(held_.size(), 1u);
  EXPECT_EQ(in().pumps().reading, reads);
  EXPECT_EQ(in().reading_progress(app_), (Progress{0, 2})) << "the picture in work counts";

  release_one();
  EXPECT_EQ(in().pumps().reading, fails);
  EXPECT_EQ(in().reading_progress(app_), (Progress{1, 2}));
  release_one();
  EXPECT_FALSE(in().pumps().reading);
  EXPECT_FALSE(lib().item(fails)->ocrText);
  EXPECT_EQ(in().reading_progress(app_), (Progress{1, 1})) << "a failed reading is not retried";
}

// The counts come from what the model knows of the library's files, never from the file system
// (they are made for every frame the Settings page draws): a file removed behind the model's
// back still counts until the pump finds it gone, and each change the model or the pump makes
// shows.
TEST_F(IntelPumps, ProgressFollowsTheModelWithoutLookingAtFiles) {
  using Progress = std::pair<uint64_t, uint64_t>;
  const std::string gone = seed_picture("gone.png", QColor(9, 9, 200));
  const std::string large = seed_picture("large.png", QColor(9, 200, 9), 4000, 3000);
  seed_item(ItemKind::Video, "clip");  // no thumbnail: nothing to read
  const std::string removed = seed_picture("removed.png", QColor(200, 200, 9));
  const std::string newest = seed_picture("newest.png", QColor(200, 9, 9));
  fs::remove(*seed().library()->item(gone)->path);
  read_answer = [](const fs::path& picture) -> util::Result<vision::Reading> {
    if (picture.parent_path().filename() == "thumbs") return util::Error("Vision: broken");
    return vision::Reading{"text", {}};
  };
  open();
  hold_ = true;
  start_intel();
  ASSERT_EQ(in().pumps().reading, newest);

  struct Step {
    const char* name;
    std::function<void()> act;
    Progress want;
  };
  const std::vector<Step> steps = {
      {"the model found one file gone; the large picture waits for its thumbnail", [] {},
       {0, 2}},
      {"a file removed behind the model's back", [&] { fs::remove(*lib().item(removed)->path); },
       {0, 2}},
      {"the large picture's thumbnail comes", [&] { runner_->release_all(); }, {0, 3}},
      {"a reading done; the pump finds the removed file gone and reads the large picture",
       [&] { release_one(); }, {1, 2}},
      {"a failed reading", [&] { release_one(); }, {1, 1}},
      {"the read picture goes to the Trash",
       [&] { with([&](model::LibraryModel& m, model::ModelContext& cx) { m.trash({newest}, cx); }); },
       {0, 0}},
  };
  for (const Step& step : steps) {
    step.act();
    app_.run_until_idle();
    EXPECT_EQ(in().reading_progress(app_), step.want) << step.name;
  }
  EXPECT_TRUE(in().pumps().missing.contains(removed));
  EXPECT_TRUE(in().pumps().read_tried.contains(large));
}

TEST_F(IntelPumps, EmbedsOneAtATimeNewestFirstOnceTheModelIsReady) {
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(
        seed_picture(test_support::numbered_name("p", i, ".png"), QColor(40 * i, 90, 10)));
  seed_item(ItemKind::Text, "a note");
  // The model answers one picture per release.
  auto gate = std::make_shared<Gate>();
  log_->image_answer = [gate](const std::string&) -> util::Result<std::vector<float>> {
    gate->pass();
    return unit_at(0.5f);
  };
  open();
  set_prefs(/*instant_ai=*/false, false);
  start_intel();
  EXPECT_EQ(gate->waiting(), 0) << "no embedding while the model is off";

  set_prefs(false, true);
  ASSERT_TRUE(in().model_state().is<intel::ModelState::Ready>());
  for (size_t done = 1; done <= ids.size(); ++done) {
    ASSERT_TRUE(run_until([&] { return gate->waiting() == 1; }));
    EXPECT_TRUE(in().pumps().embedding);
    gate->open_once();
    ASSERT_TRUE(run_until([&] { return embedded_rows().size() == done; }));
    EXPECT_EQ(embedded_rows().back(), ids[ids.size() - done]) << "newest first";
  }
  ASSERT_TRUE(run_until([&] { return !in().pumps().embedding; }));
  EXPECT_EQ(gate->waiting(), 0);
  EXPECT_EQ(in().embedding_progress(app_), std::make_pair(uint64_t{3}, uint64_t{3}));
  // The clip thread's answers come back without a thread of their own each.
  EXPECT_EQ(std::count(threads_.begin(), threads_.end(), "clip-reply"), 0);

  // Turning the preference off drops the model; a new picture waits for it.
  set_prefs(false, false);
  EXPECT_TRUE(in().model_state().is<intel::ModelState::Off>());
  const std::string added = seed_picture("later.png", QColor(1, 1, 1));
  with([](model::LibraryModel&, model::ModelContext& cx) { cx.notify(); });
  app_.run_until_idle();
  EXPECT_EQ(gate->waiting(), 0);
  EXPECT_FALSE(in().pumps().embed_tried.contains(added));
}

// Pictures read before the model was ready are labelled once labels can be made, without
// their text being read again.
TEST_F(IntelPumps, ItemsReadWithoutLabelsAreLabelledOnceLabelsExist) {
  const std::string picture = seed_picture("p.png", QColor(5, 5, 5));
  const std::string described = seed_picture("d.png", QColor(6, 6, 6));
  ASSERT_TRUE(seed().add_ai_tags(described, {"painting"}).ok());
  // The first word's prompt points where the pictures do; every other prompt elsewhere.
  const std::string word = vision::label_vocabulary().front();
  log_->text_answer = [word](const std::string& text) -> util::Result<std::vector<float>> {
    return unit_at(0.0f, text == vision::label_prompt(word) ? 1 : 2);
  };
  open();
  set_prefs(/*instant_ai=*/true, false);
  start_intel();
  ASSERT_EQ(read_.size(), 2u);
  ASSERT_EQ(*lib().item(picture)->ocrText, "text of p.png");
  EXPECT_TRUE(lib().tags_for(picture).empty()) << "no labeler yet";

  labels_ = true;
  set_prefs(true, true);
  ASSERT_TRUE(run_until([&] { return !lib().tags_for(picture).empty(); }));
  ASSERT_EQ(lib().tags_for(picture).size(), 1u);
  EXPECT_EQ(lib().tags_for(picture)[0].name, word);
  EXPECT_EQ(*lib().item(picture)->ocrText, "text of p.png");
  EXPECT_EQ(read_.size(), 2u) << "the text is not read again";
  // An item that has AI tags already is left alone.
  ASSERT_TRUE(run_until([&] { return !in().pumps().reading; }));
  EXPECT_EQ(lib().tags_for(described).size(), 1u);
  EXPECT_FALSE(in().pumps().label_tried.contains(described));
}

TEST_F(IntelPumps, AnImageWithAThumbnailIsEmbeddedFromIt) {
  const std::string picture = seed_picture("p.png", QColor(5, 5, 5));
  open();
  runner_->release_all();
  set_prefs(false, true);
  start_intel();
  ASSERT_TRUE(run_until([&] { return embedded_rows().size() == 1; }));
  std::lock_guard lock(log_->mutex);
  ASSERT_EQ(log_->images.size(), 1u);
  EXPECT_EQ(log_->images[0], m().thumb(picture)->path.native());
}

TEST_F(IntelPumps, AFailedEmbeddingStoresNothingAndIsNotRetried) {
  const std::string picture = seed_picture("p.png", QColor(5, 5, 5));
  log_->image_answer = [](const std::string&) -> util::Result<std::vector<float>> {
    return util::Error("decode the picture");
  };
  open();
  set_prefs(false, true);
  start_intel();
  ASSERT_TRUE(run_until([&] { return !in().pumps().embedding; }));
  EXPECT_TRUE(embedded_rows().empty());
  EXPECT_TRUE(in().pumps().embed_tried.contains(picture));
  with([](model::LibraryModel&, model::ModelContext& cx) { cx.notify(); });
  app_.run_until_idle();
  std::lock_guard lock(log_->mutex);
  EXPECT_EQ(log_->images.size(), 1u);
}

// How long the held reading waits when nobody stops it, and how long it takes to wind down once
// stopped.
constexpr std::chrono::seconds kHeldReadingWait{30};
constexpr std::chrono::milliseconds kReadingWindDown{50};

// The entity's end while a reading runs on the kept "vision" thread: the reading is told to stop
// and the end waits for the thread, so nothing the reading uses goes while it runs and nothing
// of it runs past the end; the end stays short even though the reading alone would never end.
TEST_F(IntelPumps, TheEndStopsTheRunningReadingAndWaitsForItsThread) {
  struct Reading {
    std::promise<void> started;
    std::atomic<bool> told_to_stop = false;
    std::atomic<bool> ended = false;
  };
  auto reading = std::make_shared<Reading>();
  seed_picture("held.png", QColor(10, 200, 10));
  open();
  intel::ProviderServices services;
  services.status = [](ai::Provider) { return ai::Status{}; };
  services.start_thread = [](std::function<void()> job) { job(); };
  // The pumps' own threads: a kept "vision" thread for the readings.
  services.pumps.read = [reading](const fs::path&, const vision::Labeler*,
                                  std::stop_token stop) -> util::Result<vision::Reading> {
    reading->started.set_value();
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    reading->told_to_stop =
        cv.wait_for(lock, stop, kHeldReadingWait, [] { return false; }) || stop.stop_requested();
    std::this_thread::sleep_for(kReadingWindDown);
    reading->ended = true;
    return util::Error("stopped");
  };
  intel::ModelServices model;
  model.start_thread = [](std::function<void()>) -> util::Status { return {}; };
  set_prefs(true, false);
  kit::Entity<intel::Intel> intel = intel::new_intel(app_, model_, services, model);
  services = {};  // the entity holds the only copy
  app_.run_until_idle();
  ASSERT_EQ(reading->started.get_future().wait_for(kHeldReadingWait), std::future_status::ready);
  kit::WeakEntity<intel::Intel> weak = intel.downgrade();

  const auto ending = std::chrono::steady_clock::now();
  intel = {};
  app_.run_until_idle();
  const auto took = std::chrono::steady_clock::now() - ending;
  ASSERT_FALSE(weak.upgrade());
  EXPECT_TRUE(reading->told_to_stop);
  EXPECT_TRUE(reading->ended);  // the thread was waited for
  EXPECT_LT(took, kHeldReadingWait);  // the end did not sit the reading's wait out
  EXPECT_EQ(reading.use_count(), 1);  // the thread's job and the services are gone
}

}  // namespace
