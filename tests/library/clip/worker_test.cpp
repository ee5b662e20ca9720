// The clip worker thread: ready signal, order of replies, idle release on a driven clock, and
// what callers see once the thread is gone.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "library/clip/clip.h"
#include "library/clip/tokenizer.h"
#include "library/clip/worker.h"
#include "library/support/tiny_png.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using intel::worker::ClipWorker;
using intel::worker::Embedding;

// Waits for a condition another thread brings about; a generous bound keeps a broken test
// from hanging the run.
template <typename Pred>
bool eventually(std::mutex& mutex, std::condition_variable& cv, Pred pred) {
  std::unique_lock lock(mutex);
  return cv.wait_for(lock, 30s, pred);
}

// A clock the test moves by hand; the worker's waits end when it passes their deadline.
class ManualClock final : public intel::worker::IdleClock {
 public:
  TimePoint now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                  TimePoint deadline) override {
    {
      std::lock_guard own(mutex_);
      if (now_ >= deadline) return;
      waiter_ = {&cv, lock.mutex()};
      ++waits_;
      changed_.notify_all();
    }
    cv.wait(lock);
    std::lock_guard own(mutex_);
    waiter_ = {};
  }

  // Moves the time on and wakes the waiting worker.
  void advance(std::chrono::nanoseconds by) {
    Waiter waiter;
    {
      std::lock_guard own(mutex_);
      now_ += by;
      waiter = waiter_;
    }
    if (waiter.cv) {
      std::lock_guard lock(*waiter.mutex);
      waiter.cv->notify_all();
    }
  }

  // Waits until the worker has started its `count`-th wait.
  bool wait_for_waits(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return waits_ >= count; });
  }
  int waits() {
    std::lock_guard own(mutex_);
    return waits_;
  }

 private:
  struct Waiter {
    std::condition_variable* cv = nullptr;
    std::mutex* mutex = nullptr;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  TimePoint now_{};
  Waiter waiter_;
  int waits_ = 0;
};

// What the stand-in model saw, shared with the test.
struct Seen {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> requests;
  int unloads = 0;
  bool destroyed = false;
  bool hold_images = false;  // image requests wait until this is cleared

  void note(std::function<void()> change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    cv.notify_all();
  }
};

class FakeModel final : public intel::worker::Model {
 public:
  explicit FakeModel(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
  ~FakeModel() override {
    seen_->note([&] { seen_->destroyed = true; });
  }

  util::Result<Embedding> embed_query(const std::string& text) override {
    seen_->note([&] { seen_->requests.push_back("text " + text); });
    if (text == "fail") return util::Error("prediction: no luck");
    return Embedding{static_cast<float>(text.size())};
  }
  util::Result<Embedding> embed_image(const std::string& path) override {
    seen_->note([&] { seen_->requests.push_back("image " + path); });
    std::unique_lock lock(seen_->mutex);
    seen_->cv.wait(lock, [&] { return !seen_->hold_images; });
    return Embedding{1.0f, 2.0f};
  }
  void unload() override {
    seen_->note([&] { ++seen_->unloads; });
  }

 private:
  std::shared_ptr<Seen> seen_;
};

struct Fixture {
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

  intel::worker::Options options() {
    intel::worker::Options o;
    o.clock = clock;
    o.open = [seen = seen](const fs::path&) -> util::Result<std::unique_ptr<intel::worker::Model>> {
      return std::unique_ptr<intel::worker::Model>(std::make_unique<FakeModel>(seen));
    };
    return o;
  }
};

TEST(ClipWorker, AnswersInOrderEachOnItsOwnReply) {
  Fixture f;
  auto started = ClipWorker::start("/nowhere", f.options());
  ASSERT_TRUE(started.ok());
  EXPECT_TRUE(started->ready.get().ok());
  auto first = started->worker.text("a cat");
  auto second = started->worker.text("a dog on a sofa");
  auto failing = started->worker.text("fail");
  EXPECT_EQ(*second.get(), Embedding{15.0f});
  EXPECT_EQ(*first.get(), Embedding{5.0f});
  auto failed = failing.get();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().full(), "prediction: no luck");
  std::lock_guard lock(f.seen->mutex);
  EXPECT_EQ(f.seen->requests, (std::vector<std::string>{"text a cat", "text a dog on a sofa", "text fail"}));
}

TEST(ClipWorker, ReleasesTheEncodersAfterFifteenIdleSeconds) {
  Fixture f;
  auto started = ClipWorker::start("/nowhere", f.options());
  ASSERT_TRUE(started.ok());
  ASSERT_TRUE(started->ready.get().ok());
  ASSERT_TRUE(f.clock->wait_for_waits(1));

  f.clock->advance(14s);
  ASSERT_TRUE(f.clock->wait_for_waits(2));  // woke, found time left, waits again
  EXPECT_EQ(f.seen->unloads, 0);

  f.clock->advance(1s);
  ASSERT_TRUE(f.clock->wait_for_waits(3));  // released, then a fresh 15 s
  EXPECT_TRUE(eventually(f.seen->mutex, f.seen->cv, [&] { return f.seen->unloads == 1; }));

  // A request restarts the count: 15 s after it, one more release.
  int waits = f.clock->waits();
  EXPECT_TRUE(started->worker.text("query").get().ok());
  ASSERT_TRUE(f.clock->wait_for_waits(waits + 1));
  f.clock->advance(15s);
  EXPECT_TRUE(eventually(f.seen->mutex, f.seen->cv, [&] { return f.seen->unloads == 2; }));
}

// Dropping the handle while a request runs waits for that request and the thread's end (the
// model is gone once it returns); what is queued behind answers that the thread stopped.
TEST(ClipWorker, DroppedHandleWaitsForTheRunningRequestAndTheThreadsEnd) {
  Fixture f;
  f.seen->hold_images = true;
  auto started = ClipWorker::start("/nowhere", f.options());
  ASSERT_TRUE(started.ok());
  auto image = started->worker.image("/pictures/a.png");
  auto text = started->worker.text("queued behind");
  ASSERT_TRUE(eventually(f.seen->mutex, f.seen->cv, [&] { return !f.seen->requests.empty(); }));
  std::atomic<bool> dropped = false;
  std::thread dropper(
      [&, gone = std::make_shared<ClipWorker>(std::move(started->worker))]() mutable {
        gone.reset();
        dropped = true;
      });
  // The queued text is answered at once; the running image holds the drop up.
  auto queued = text.get();
  ASSERT_FALSE(queued.ok());
  EXPECT_EQ(queued.error().full(), "the model thread stopped");
  EXPECT_FALSE(dropped);
  f.seen->note([&] { f.seen->hold_images = false; });
  dropper.join();

  EXPECT_EQ(*image.get(), (Embedding{1.0f, 2.0f}));
  // The thread has ended with the drop (the clock never moves here: no idle wait).
  std::lock_guard lock(f.seen->mutex);
  EXPECT_TRUE(f.seen->destroyed);
  EXPECT_EQ(f.seen->unloads, 1);
  EXPECT_EQ(f.seen->requests, std::vector<std::string>{"image /pictures/a.png"});
}

TEST(ClipWorker, MissingModelFolderIsReportedAndLaterRequestsFindTheThreadStopped) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  spdlog::default_logger()->sinks().push_back(sink);
  test_support::TempDir dir;
  auto started = ClipWorker::start(dir.path());
  ASSERT_TRUE(started.ok());
  auto ready = started->ready.get();
  ASSERT_FALSE(ready.ok());
  EXPECT_EQ(ready.error().full(), "missing " + (dir / "model.safetensors").string());

  auto later = started->worker.text("a cat").get();
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error().full(), "the model thread stopped");
  auto image = started->worker.image("/pictures/a.png").get();
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().full(), "the model thread stopped");

  spdlog::default_logger()->sinks().pop_back();
  auto lines = sink->last_formatted();
  bool logged = false;
  for (const auto& line : lines)
    logged |= line.find("search by meaning: models loaded in ") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(ClipWorker, EmbedsTextsAndPicturesWithTheRealModel) {
  const fs::path tiny = fs::path(VELLORAN_SOURCE_DIR) / "tests/library/fixtures/tiny-clip";
  test_support::TempDir dir;
  test_support::write_file(dir / "p.png", test_support::make_png(40, 20));
  auto started = ClipWorker::start(tiny);
  ASSERT_TRUE(started.ok());
  ASSERT_TRUE(started->ready.get().ok());
  auto embedding = started->worker.image((dir / "p.png").string()).get();
  ASSERT_TRUE(embedding.ok()) << embedding.error().full();
  EXPECT_EQ(embedding->size(), 32u);
  auto missing = started->worker.image((dir / "gone.png").string()).get();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "reading " + (dir / "gone.png").string());

  // A query is tokenised and framed before the text encoder sees it.
  auto direct = clip::Clip::load(tiny);
  ASSERT_TRUE(direct.ok());
  for (const std::string& query : std::vector<std::string>{"A photo of a CAT", "", std::string(600, 'x')}) {
    auto text = started->worker.text(query).get();
    ASSERT_TRUE(text.ok()) << text.error().full();
    auto want = direct->embed_text(clip_tokenizer::frame(direct->tokenizer().encode(query)));
    ASSERT_TRUE(want.ok());
    EXPECT_EQ(*text, *want) << query;
  }
}

TEST(ClipWorker, DurationsInTheirLargestUnit) {
  using intel::worker::format_duration;
  EXPECT_EQ(format_duration(845300us), "845.3ms");
  EXPECT_EQ(format_duration(1500ms), "1.5s");
  EXPECT_EQ(format_duration(2s), "2s");
  EXPECT_EQ(format_duration(12us), "12µs");
  EXPECT_EQ(format_duration(1001ns), "1.001µs");
  EXPECT_EQ(format_duration(999ns), "999ns");
  EXPECT_EQ(format_duration(0ns), "0ns");
  EXPECT_EQ(format_duration(1000000001ns), "1.000000001s");
}

}  // namespace
