/*
 * Checks how changes to entities and globals reach those who listen. A notify or emit made inside
 * update is delivered once the update is over, for as long as the Subscription that the listener
 * holds is alive.
 */
#include "kit/app.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

struct Counter {
  int value = 0;
};

struct Changed {
  int to;
};

struct Watcher {
  std::vector<int> seen;
  std::vector<int> events;
  Subscription observation;
  Subscription subscription;
};

struct Theme {
  int version = 1;
};

TEST(Entity, ObserversRunAfterTheUpdateAndEndWithTheirOwner) {
  App app(AppOptions::for_testing());
  auto counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  auto watcher = app.new_entity<Watcher>([&](Context<Watcher>& cx) {
    Watcher w;
    w.observation =
        cx.observe(counter, [](Watcher& self, const Entity<Counter>& c, Context<Watcher>& cx) {
          self.seen.push_back(c.read(cx.app()).value);
        });
    w.subscription =
        cx.subscribe<Changed>(counter, [](Watcher& self, const Entity<Counter>&, const Changed& e,
                                          Context<Watcher>&) { self.events.push_back(e.to); });
    return w;
  });

  counter.update(app, [](Counter& c, Context<Counter>& cx) {
    c.value = 1;
    cx.notify();
    cx.notify();  // one notify per flush
    c.value = 2;
    cx.emit(Changed{2});
  });
  // One entry with the value 2 shows both that the two notifies were merged and that the observer
  // ran after the last assignment, not at the first notify, when the value was 1.
  EXPECT_EQ(watcher.read(app).seen, std::vector<int>{2});
  EXPECT_EQ(watcher.read(app).events, std::vector<int>{2});

  // Dropping the watcher ends its subscriptions.
  auto weak = watcher.downgrade();
  // Drops the only strong handle, and with it the Subscription members.
  watcher = {};
  EXPECT_FALSE(weak.upgrade());
  counter.update(app, [](Counter&, Context<Counter>& cx) {
    cx.notify();
    cx.emit(Changed{3});
  });
  // Updating through a dead weak handle reports false and does not run the function.
  EXPECT_FALSE(weak.update(app, [](Watcher&, Context<Watcher>&) {}));
}

TEST(Entity, GlobalsBySetGetUpdateAndObserve) {
  App app(AppOptions::for_testing());
  EXPECT_FALSE(app.has_global<Theme>());
  int changes = 0;
  auto sub = app.observe_global<Theme>([&](App&) { ++changes; });
  app.set_global(Theme{3});
  EXPECT_TRUE(app.has_global<Theme>());
  EXPECT_EQ(app.global<Theme>().version, 3);
  app.update_global<Theme>([](Theme& t, App&) { t.version = 4; });
  EXPECT_EQ(app.global<Theme>().version, 4);
  // One change from set_global and one from update_global.
  EXPECT_EQ(changes, 2);
  sub.reset();
  app.set_global(Theme{5});
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace kit
