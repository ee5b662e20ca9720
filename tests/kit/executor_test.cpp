#include "kit/app.h"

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

}  // namespace
}  // namespace kit
