// Quitting while things are being added: the question, its answers, and the quit without a
// question, each run in the application's own event loop until it quits.
#include "app/quit.h"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/model/library_model_test_support.h"

namespace {

// Enough for a stuck add or a quit that never comes to show as a failure, not a hung test.
constexpr int kQuitPatienceMs = 10000;

bool partial_in_items(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root / "items", ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->path().filename().native().starts_with(ingest::kPartialPrefix)) return true;
  return false;
}

class QuitTest : public ModelTest {
 protected:
  // A library with one item, and a folder of files whose copies, once begun, go on only when
  // the adds are stopped: an import that is still running whenever the test quits.
  void open_with_slow_copies() {
    use_app_pool_ = true;
    copy_file_ = [begun = begun_](int from, int to, const ingest::AddStop* stop) -> util::Status {
      char piece[4096];
      ssize_t n = ::read(from, piece, sizeof piece);
      if (n > 0 && ::write(to, piece, static_cast<size_t>(n)) != n) return util::Error("short");
      ++*begun;
      for (int ms = 0; ms < kQuitPatienceMs && !ingest::stop_requested(stop); ++ms) ::usleep(1000);
      return ingest::copy_bytes(from, to, stop);
    };
    kept_ = seed_picture("kept.png", Qt::blue);
    open();
    app_.set_global(model::LibraryHandle{model_});
    kept_files_ = item_files(root());
    for (int i = 0; i < kSlowFiles; ++i)
      write_file(files() / "slow" / ("photo" + std::to_string(i) + ".bin"),
                 std::string(64 * 1024, static_cast<char>('a' + i)));
    with([&](auto& m, auto& cx) { m.add_paths({(files() / "slow").string()}, {}, cx); });
    for (int ms = 0; ms < kQuitPatienceMs && *begun_ == 0; ++ms) {
      QCoreApplication::processEvents();
      ::usleep(1000);
    }
    ASSERT_GT(*begun_, 0);
  }
  // Runs the event loop, starting with `first`, until the application quits; false when it did
  // not within the patience.
  bool runs_until_quit(const std::function<void(kit::App&)>& first) {
    bool gave_up = false;
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, [&] {
      gave_up = true;
      app_.quit();
    });
    patience.start(kQuitPatienceMs);
    app_.run(first);
    return !gave_up;
  }
  // The library holds what it held before the adds, and nothing of them.
  void expect_only_what_was_kept() {
    EXPECT_FALSE(partial_in_items(root()));
    EXPECT_EQ(item_files(root()), kept_files_);
    ASSERT_EQ(lib().size(), 1u);
    EXPECT_EQ(lib().items()[0]->id, kept_);
  }
  kit::TestPlatform& platform() { return *app_.test_platform(); }

  static constexpr int kSlowFiles = 6;
  std::shared_ptr<std::atomic<int>> begun_ = std::make_shared<std::atomic<int>>(0);
  std::string kept_;
  std::set<std::string> kept_files_;
};

TEST_F(QuitTest, QuitAsksWhileAddingAndQuitLeavesTheAddsOut) {
  open_with_slow_copies();
  app::handle_quit(app_);
  app::handle_quit(app_);  // a second Quit while the question is open asks nothing more
  ASSERT_EQ(platform().prompts.size(), 1u);
  const auto& prompt = platform().prompts[0];
  EXPECT_EQ(prompt.level, kit::PromptLevel::Warning);
  EXPECT_EQ(prompt.message, "Velloran is still adding 6 items. Quit now and leave them out?");
  EXPECT_EQ(prompt.buttons, (std::vector<std::string>{"Keep Adding", "Quit"}));
  EXPECT_EQ(prompt.escape, 0u);

  EXPECT_TRUE(runs_until_quit([&](kit::App&) { platform().prompts[0].answer.resolve(1); }));
  EXPECT_TRUE(m().adds_stopped());
  expect_only_what_was_kept();
}

TEST(QuitQuestion, GroupsTheCountByThousands) {
  EXPECT_EQ(app::adding_question(4392),
            "Velloran is still adding 4,392 items. Quit now and leave them out?");
}

// A signal's quit asks nothing and ends the same way.
TEST_F(QuitTest, AQuitWithoutAskingStopsTheAddsAndEnds) {
  open_with_slow_copies();
  EXPECT_TRUE(runs_until_quit([](kit::App& app) { app::quit_without_asking(app); }));
  EXPECT_TRUE(platform().prompts.empty());
  expect_only_what_was_kept();
}

TEST_F(QuitTest, KeepAddingGoesOnAndAQuitAfterTheAddsAsksNothing) {
  open();
  app_.set_global(model::LibraryHandle{model_});
  const std::string png = png_bytes(7, 5, Qt::red);
  with([&](auto& m, auto& cx) {
    m.add_image_bytes(std::vector<uint8_t>(png.begin(), png.end()), "Pasted Image", std::nullopt,
                      std::nullopt, cx);
  });
  app::handle_quit(app_);
  ASSERT_EQ(platform().prompts.size(), 1u);
  EXPECT_EQ(platform().prompts[0].message,
            "Velloran is still adding 1 item. Quit now and leave them out?");
  platform().prompts[0].answer.resolve(0);
  app_.run_until_idle();
  EXPECT_FALSE(m().adds_stopped());
  runner_->release_all();
  app_.run_until_idle();
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(m().adds_left(), 0u);

  EXPECT_TRUE(runs_until_quit([](kit::App& app) { app::handle_quit(app); }));
  EXPECT_EQ(platform().prompts.size(), 1u);
  EXPECT_EQ(lib().size(), 1u);
  EXPECT_EQ(item_files(root()), std::set<std::string>{*lib().items()[0]->filePath});
}

}  // namespace
