#include "kit/app.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

struct Toast {
  std::vector<std::string> log;
  Task task;
};

TEST(Executor, TasksWaitOnTimersAndBackgroundJobsInVirtualTime) {
  App app(AppOptions::for_testing());
  auto toast = app.new_entity<Toast>([](Context<Toast>&) { return Toast{}; });
  toast.update(app, [](Toast& t, Context<Toast>& cx) {
    t.task = cx.spawn([](WeakEntity<Toast> weak, App& app) -> Task {
      int n = co_await app.background([] { return 6 * 7; });
      weak.update(app,
                  [&](Toast& t, Context<Toast>&) { t.log.push_back("job " + std::to_string(n)); });
      co_await app.timer(milliseconds(100));
      weak.update(app, [&](Toast& t, Context<Toast>&) { t.log.push_back("after 100 ms"); });
    });
  });
  app.run_until_idle();
  EXPECT_EQ(toast.read(app).log, std::vector<std::string>{"job 42"});
  app.advance_clock(milliseconds(99));
  EXPECT_EQ(toast.read(app).log.size(), 1u);
  app.advance_clock(milliseconds(1));
  EXPECT_EQ(toast.read(app).log.back(), "after 100 ms");
}

TEST(Executor, ATaskEndsQuietlyWhenItsViewIsGone) {
  App app(AppOptions::for_testing());
  int steps = 0;
  {
    auto view = app.new_entity<Toast>([](Context<Toast>&) { return Toast{}; });
    view.update(app, [&](Toast&, Context<Toast>& cx) {
      cx.spawn([&steps](WeakEntity<Toast> weak, App& app) -> Task {
          while (true) {
            co_await app.timer(milliseconds(8));
            if (!weak.update(app, [&](Toast&, Context<Toast>&) { ++steps; })) co_return;
          }
        }).detach();
    });
    app.advance_clock(milliseconds(24));
    EXPECT_EQ(steps, 3);
  }
  app.advance_clock(milliseconds(100));
  EXPECT_EQ(steps, 3);
}

TEST(Executor, DroppingAnOwnedTaskCancelsIt) {
  App app(AppOptions::for_testing());
  bool ran = false;
  {
    Task t = app.spawn([&ran](App& app) -> Task {
      co_await app.timer(milliseconds(10));
      ran = true;
    });
    app.run_until_idle();
  }
  app.advance_clock(milliseconds(20));
  EXPECT_FALSE(ran);
}

TEST(Executor, FuturesHandTheirValueToContinuations) {
  App app(AppOptions::for_testing());
  std::vector<std::string> got;
  app.background([] { return std::string("done"); }).then([&](const std::string& s) {
    got.push_back(s);
  });
  Promise<int> p;
  p.future().then([&](const int& v) { got.push_back(std::to_string(v)); });
  p.resolve(7);
  p.resolve(8);  // only the first value counts
  app.run_until_idle();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(std::find(got.begin(), got.end(), "done"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "7"), got.end());
}

// Counts the copies of a value made and ended, so that a copy ended twice shows in any build.
struct Lives {
  int made = 0;
  int ended = 0;
};

struct Tracked {
  Lives* lives;
  explicit Tracked(Lives& l) : lives(&l) { ++lives->made; }
  Tracked(const Tracked& o) : lives(o.lives) { ++lives->made; }
  Tracked(Tracked&& o) noexcept : lives(o.lives) { ++lives->made; }
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { ++lives->ended; }
};

enum class Ending { Owned, Detached, DroppedWhileWaiting };

// A task's frame and the job it waits on end exactly once, however the task ends: its local,
// the job's captures and a shared value the job holds are each released once.
TEST(Executor, FramesAndAwaitedJobsEndOnce) {
  for (Ending ending : {Ending::Owned, Ending::Detached, Ending::DroppedWhileWaiting}) {
    SCOPED_TRACE(static_cast<int>(ending));
    App app(AppOptions::for_testing());
    Lives lives;
    auto shared = std::make_shared<int>(42);
    int got = 0;
    {
      Task t = app.spawn([&lives, &got, shared](App& app) -> Task {
        Tracked local(lives);
        // Named before the await: GCC 12 ends a capturing closure written inside a co_await
        // operand twice.
        auto job = [held = shared, tracked = Tracked(lives)] { return *held; };
        got = co_await app.background(std::move(job));
        co_await app.timer(milliseconds(10));
      });
      if (ending == Ending::Detached) t.detach();
      app.run_until_idle();
      EXPECT_EQ(got, 42);
      if (ending != Ending::DroppedWhileWaiting) app.advance_clock(milliseconds(10));
    }
    app.run_until_idle();
    EXPECT_GT(lives.made, 0);
    EXPECT_EQ(lives.ended, lives.made);
    EXPECT_EQ(shared.use_count(), 1);
  }
}

// Runs a function when the last copy of it goes.
struct AtEnd {
  explicit AtEnd(std::function<void()> f) : f(std::move(f)) {}
  AtEnd(const AtEnd&) = delete;
  AtEnd& operator=(const AtEnd&) = delete;
  ~AtEnd() { f(); }
  std::function<void()> f;
};

// A job's captures end on its thread before its value is handed over, so that the main thread
// never shares them with a job that is done. Their end queues a check behind whatever the job
// had queued by then: the value must not be there yet.
TEST(Executor, AJobsCapturesEndBeforeItsValueIsHandedOver) {
  App app(AppOptions::for_testing());
  Future<int> value;
  std::optional<bool> handed_over_first;
  auto at_end = std::make_shared<AtEnd>(
      [&] { app.executor().post([&] { handed_over_first = value.ready(); }); });
  value = app.background([at_end = std::move(at_end)] { return 7; });
  app.run_until_idle();
  ASSERT_TRUE(handed_over_first.has_value());
  EXPECT_FALSE(*handed_over_first);
  EXPECT_EQ(value.get(), 7);
}

}  // namespace
}  // namespace kit
