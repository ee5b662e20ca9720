// The adds under way as the quit sees them: what is left to add, and the stop that leaves no
// copy behind and keeps what is in the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <QCoreApplication>

#include "library/util/uuid.h"
#include "library_model_test_support.h"
#include "support/numbered_name.h"

namespace {

using model::JobKind;

// Enough for a stuck job to show as a failure rather than a hung test.
constexpr int kStopPatienceMs = 10000;

bool has_partial_file(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root / "items", ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->path().filename().native().starts_with(ingest::kPartialPrefix)) return true;
  return false;
}

class ModelStopping : public ModelTest {
 protected:
  // Runs Qt's events (the jobs' completions) without waiting for the background jobs, until
  // `done`; false when the patience ran out.
  bool events_until(const std::function<bool()>& done) {
    for (int ms = 0; ms < kStopPatienceMs; ++ms) {
      QCoreApplication::processEvents();
      if (done()) return true;
      ::usleep(1000);
    }
    return done();
  }
  // The journals of emptied Trashes left in the library folder.
  size_t journals() const {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(root()))
      n += entry.path().filename().native().starts_with(store::kRemovalJournalPrefix);
    return n;
  }
  kit::Future<kit::Unit> stop() {
    return with([](model::LibraryModel& m, model::ModelContext& cx) {
      m.stop_adds(cx);
      return m.adds_ended();
    });
  }
  void add_folder(const fs::path& folder) {
    with([&](auto& m, auto& cx) { m.add_paths({folder.string()}, {}, cx); });
  }
  void paste_picture(QColor colour) {
    std::string png = png_bytes(7, 5, colour);
    with([&](auto& m, auto& cx) {
      m.add_image_bytes(std::vector<uint8_t>(png.begin(), png.end()), "Pasted Image", std::nullopt,
                        std::nullopt, cx);
    });
  }
};

TEST_F(ModelStopping, AddsLeftCountsWhatIsNotInTheLibraryYet) {
  open();
  constexpr size_t kFiles = 40;
  for (size_t i = 0; i < kFiles; ++i)
    write_file(files() / "many" / test_support::numbered_name("f", 100 + i, ".txt"),
               std::to_string(i));
  EXPECT_EQ(m().adds_left(), 0u);
  add_folder(files() / "many");
  EXPECT_EQ(m().adds_left(), 1u) << "the folder, until it is walked";
  paste_picture(Qt::red);
  EXPECT_EQ(m().adds_left(), 2u);
  kit::Future<kit::Unit> ended = with([](auto& m, auto&) { return m.adds_ended(); });

  ASSERT_TRUE(runner_->release(JobKind::Import));  // the folder walked, its first files added
  ASSERT_GT(lib().size(), 0u);
  EXPECT_EQ(m().adds_left(), kFiles - lib().size() + 1);
  runner_->release_all();
  app_.run_until_idle();
  EXPECT_EQ(lib().size(), kFiles + 1);
  EXPECT_EQ(m().adds_left(), 0u);
  EXPECT_TRUE(ended.ready());
}

// Copies under way when the stop comes end at once and leave nothing; files not begun are never
// touched; what was in the library stays.
TEST_F(ModelStopping, RunningCopiesStopAndLeaveNoFile) {
  use_app_pool_ = true;
  auto begun = std::make_shared<std::atomic<int>>(0);
  // Copies a first piece, then the rest only once the adds are stopped (or the test gave up).
  copy_file_ = [begun](int from, int to, const ingest::AddStop* stop) -> util::Status {
    char piece[4096];
    ssize_t n = ::read(from, piece, sizeof piece);
    if (n > 0 && ::write(to, piece, static_cast<size_t>(n)) != n) return util::Error("short");
    ++*begun;
    for (int ms = 0; ms < kStopPatienceMs && !ingest::stop_requested(stop); ++ms) ::usleep(1000);
    return ingest::copy_bytes(from, to, stop);
  };
  const std::string kept = seed_picture("kept.png", Qt::blue);
  open();
  const std::set<std::string> before = item_files(root());
  constexpr int kFiles = 20;
  for (int i = 0; i < kFiles; ++i)
    write_file(files() / "big" / ("photo" + std::to_string(i) + ".bin"),
               std::string(64 * 1024, static_cast<char>('a' + i)));
  add_folder(files() / "big");
  ASSERT_TRUE(events_until([&] { return *begun > 0; }));
  EXPECT_TRUE(has_partial_file(root()));
  EXPECT_EQ(m().adds_left(), static_cast<size_t>(kFiles));

  kit::Future<kit::Unit> ended = stop();
  EXPECT_EQ(m().adds_left(), 0u);
  ASSERT_TRUE(events_until([&] { return ended.ready(); }));
  EXPECT_FALSE(has_partial_file(root()));
  EXPECT_EQ(item_files(root()), before);
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(lib().items()[0]->id, kept);
  EXPECT_LT(*begun, kFiles) << "files not begun before the stop are left alone";
  EXPECT_EQ(m().status(), std::nullopt);
}

// Whatever an add has got to when the stop comes, its copy goes, at the stop or when its job
// comes back, and no row of it is written; later adds are refused.
TEST_F(ModelStopping, CopiesWaitingForTheirRowsGoAtTheStop) {
  struct Case {
    const char* name;
    // Starts the add; gives the completion still to run after the stop, when there is one.
    std::function<model::JobRunner::Completion()> begin;
  } cases[] = {
      {"an import not begun",
       [this]() -> model::JobRunner::Completion {
         add_folder(files() / "three");
         return nullptr;  // its job runs after the stop
       }},
      {"a part of an import copied",
       [this] {
         add_folder(files() / "three");
         return runner_->run_job_only(JobKind::Import);
       }},
      {"a pasted picture written",
       [this] {
         paste_picture(Qt::green);
         return runner_->run_job_only(JobKind::Import);
       }},
      {"a downloaded picture written",
       [this] {
         std::string png = png_bytes(9, 4, Qt::yellow);
         fetch_answer = [png](const std::string& address) -> util::Result<enrich::FetchedBody> {
           return enrich::FetchedBody{*url::parse(address), "image/png", png};
         };
         with([](auto& m, auto& cx) {
           m.add_image_url(*url::parse("https://example.org/p.png"), std::nullopt, std::nullopt,
                           std::nullopt, cx);
         });
         return runner_->run_job_only(JobKind::Download);
       }},
      {"a row waiting for another program's lock",
       [this]() -> model::JobRunner::Completion {
         EXPECT_TRUE(store_now().set_busy_wait(std::chrono::milliseconds(20)).ok());
         OtherWriter other(root());
         paste_picture(Qt::magenta);
         runner_->release_all();
         EXPECT_EQ(m().held_rows().size(), 1u);
         return nullptr;
       }},
  };
  for (int i = 0; i < 3; ++i)
    write_file(files() / "three" / test_support::numbered_name("t", i, ".txt"), std::to_string(i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model on the library each time: a stopped one adds nothing more.
    if (model_) {
      TearDown();
      auto reopened = store::Store::open(root());
      ASSERT_TRUE(reopened.ok()) << reopened.error().full();
      pending_store_.emplace(std::move(reopened).value());
    }
    runner_ = std::make_shared<HeldRunner>();
    open();
    model::JobRunner::Completion rest = c.begin();
    EXPECT_GT(m().adds_left(), 0u);

    kit::Future<kit::Unit> ended = stop();
    EXPECT_EQ(m().adds_left(), 0u);
    if (rest) rest();
    runner_->release_all();
    app_.run_until_idle();
    EXPECT_TRUE(ended.ready());
    EXPECT_FALSE(has_partial_file(root()));
    EXPECT_EQ(item_files(root()), std::set<std::string>{});
    EXPECT_EQ(lib().size(), 0u);
    EXPECT_TRUE(m().held_rows().empty());

    add_folder(files() / "three");
    paste_picture(Qt::black);
    EXPECT_EQ(runner_->size(), 0u) << "adds after the stop are refused";
  }
}

// The rows of an emptied Trash still waiting for their turn hold neither a quit nor the model's
// end: they stay, with their files, and the next open deletes them, a part per turn after its
// start, as it does after a kill; the Trash does not show them meanwhile.
TEST_F(ModelStopping, TheEmptiedTrashsRowsLeftAtTheQuitGoAtTheNextOpen) {
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "quit" : "dropped");
    // One item more than a part of the rows takes: two parts.
    const std::vector<std::string> ids =
        seed_trashed_files(quit ? "quit" : "dropped", store::kRowsPerRemovalPart + 1);
    open();
    with([](auto& m, auto& cx) { m.empty_trash(cx); });
    run_one_row_part();
    ASSERT_EQ(item_rows(), 1);

    if (quit) {
      EXPECT_TRUE(stop().ready());
      run_row_parts();
      EXPECT_EQ(item_rows(), 1);
      EXPECT_EQ(runner_->count(JobKind::RemoveFiles), 0u);
      EXPECT_EQ(item_files(root()).size(), ids.size());
    }
    ASSERT_NO_FATAL_FAILURE(reopen_library());
    open();
    EXPECT_EQ(lib().size(), 0u);
    EXPECT_EQ(item_rows(), 1);
    run_row_parts();
    EXPECT_EQ(item_rows(), 0);
    runner_->release_all();
    EXPECT_EQ(item_files(root()), std::set<std::string>{});
    EXPECT_EQ(journals(), 0u);
    // The next case seeds the library again.
    ASSERT_NO_FATAL_FAILURE(reopen_library());
  }
}

TEST_F(ModelStopping, AQuitWhileTheTrashsFilesGoLeavesTheRestToTheNextOpen) {
  // One file more than a part of the removal takes.
  std::vector<std::string> ids;
  for (size_t i = 0; i <= store::kFilesPerRemovalPart; ++i) {
    records::NewItem item = records::NewItem::new_(records::ItemKind::File);
    item.filePath = "2024-01/" + std::to_string(i) + ".txt";
    write_file(root() / "items" / *item.filePath, "bytes");
    ASSERT_TRUE(seed().insert_item(item, std::nullopt).ok());
    ids.push_back(item.id);
  }
  ASSERT_TRUE(seed().set_trashed(ids, true).ok());
  open();
  with([](auto& m, auto& cx) { m.empty_trash(cx); });
  EXPECT_EQ(lib().size(), 0u);
  run_row_parts();
  EXPECT_EQ(item_rows(), 0);

  // The quit waits for no removal, and the part under way is the last this run starts.
  EXPECT_TRUE(stop().ready());
  ASSERT_TRUE(runner_->release(JobKind::RemoveFiles));
  EXPECT_EQ(runner_->count(JobKind::RemoveFiles), 0u);
  EXPECT_EQ(item_files(root()).size(), 1u);

  TearDown();
  auto reopened = store::Store::open(root());
  ASSERT_TRUE(reopened.ok()) << reopened.error().full();
  pending_store_.emplace(std::move(reopened).value());
  open();
  run_row_parts();
  while (runner_->release(JobKind::RemoveFiles)) {
  }
  EXPECT_EQ(item_files(root()), std::set<std::string>{});
  EXPECT_EQ(journals(), 0u);
}

// The next open removes the files an emptying cut short left part after part in one job, with
// no turn of the window's thread between the parts (at a start it is busy with the library's
// first look-ups), as a quit alone stops it.
TEST_F(ModelStopping, TheNextOpenRemovesTheFilesLeftInOneRunOfParts) {
  // One file more than a part of the removal takes: two parts.
  seed_trashed_files("2024-01", store::kFilesPerRemovalPart + 1);
  // Noted, then killed before any row went.
  ASSERT_TRUE(seed().empty_trash().ok());
  ASSERT_NO_FATAL_FAILURE(reopen_library());
  open();
  run_row_parts();
  EXPECT_EQ(item_rows(), 0);
  ASSERT_TRUE(runner_->release(JobKind::RemoveFiles));
  EXPECT_EQ(runner_->count(JobKind::RemoveFiles), 0u);
  EXPECT_EQ(item_files(root()), std::set<std::string>{});
  EXPECT_EQ(journals(), 0u);
}

// Each journal an earlier run left is one line of the start's log: what was done on its word,
// or why it was set aside unread; and nothing outside the library's own items folder goes.
TEST_F(ModelStopping, TheStartSaysWhatItDidWithEachJournalLeft) {
  const fs::path victim = home_.root() / "victim" / "Documents";
  constexpr uintmax_t kSparseBytes = uintmax_t{16} << 20;
  struct Case {
    const char* name;
    // Seeds the library and plants the journal at `journal`.
    std::function<void(const fs::path& journal)> plant;
    std::string line;  // the start of the journal's log line, `{}` its path
    std::vector<fs::path> kept, gone;
  };
  const std::vector<Case> cases = {
      {"a planted journal",
       [&](const fs::path& journal) {
         const std::vector<std::string> trashed = seed_trashed_files("2026-01", 1);
         records::NewItem live = records::NewItem::new_(records::ItemKind::File);
         live.filePath = "2026-01/live.txt";
         write_file(root() / "items" / *live.filePath, "bytes");
         ASSERT_TRUE(seed().insert_item(live, std::nullopt).ok());
         write_file(journal, std::string("2026-01/0.txt\0"
                                         "2026-01/live.txt\0\0",
                                         32) +
                                 trashed[0] + '\0');
         // Noted after the item went to the Trash, as an emptying notes it.
         fs::last_write_time(journal, fs::file_time_type::clock::now());
       },
       "info finished the emptying noted in {}: removed 1 item and 1 file, kept 1 file an item "
       "uses",
       {root() / "items/2026-01/live.txt"},
       {root() / "items/2026-01/0.txt"}},
      {"a FIFO",
       [](const fs::path& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); },
       "warning set aside the removal journal {} as .velloran-set-aside-",
       {},
       {}},
      {"a sparse journal",
       [&](const fs::path& journal) {
         ASSERT_LT(store::removal_journal_limit(root()), kSparseBytes);
         write_file(journal, "");
         fs::resize_file(journal, kSparseBytes);
       },
       "warning set aside the removal journal {} as .velloran-set-aside-",
       {},
       {}},
      {"an items folder linked out of the library",
       [&](const fs::path& journal) {
         write_file(victim / "thesis.pdf", "keep me");
         write_file(victim / "taxes.ods", "keep me");
         fs::remove_all(root() / "items");
         fs::create_directory_symlink(victim, root() / "items");
         write_file(journal, std::string("thesis.pdf\0taxes.ods\0", 22));
       },
       "warning finished the emptying noted in {}: removed 0 items and 0 files, kept 0 files an "
       "item uses; left the rest: ",
       {victim / "thesis.pdf", victim / "taxes.ods"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    sink->set_pattern("%l %v");
    model::model_log()->sinks().push_back(sink);
    const fs::path journal = root() / (std::string(store::kRemovalJournalPrefix) + util::uuid_v4());
    ASSERT_NO_FATAL_FAILURE(c.plant(journal));
    ASSERT_NO_FATAL_FAILURE(reopen_library());
    open();
    run_row_parts();
    while (runner_->release(JobKind::RemoveFiles)) {
    }
    std::erase(model::model_log()->sinks(), sink);
    std::vector<std::string> lines;
    for (const std::string& line : sink->last_formatted())
      if (line.find(journal.string()) != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(fmt::format(fmt::runtime(c.line), journal.string())))
        << lines[0];
    EXPECT_EQ(journals(), 0u);
    for (const fs::path& file : c.kept) EXPECT_TRUE(fs::exists(file)) << file;
    for (const fs::path& file : c.gone) EXPECT_FALSE(fs::exists(file)) << file;

    // The next case starts on a new library.
    TearDown();
    fs::remove_all(root());
    SetUp();
  }
}

}  // namespace
