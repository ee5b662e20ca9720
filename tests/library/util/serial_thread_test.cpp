#include "library/util/serial_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The name of the calling thread.
std::string own_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(SerialThread, RunsEveryJobInOrderOnOneKeptThread) {
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::vector<std::string> names;
  std::promise<void> last;
  {
    util::SerialThread serial("reader");
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(serial.post([&, i] {
        std::lock_guard lock(mutex);
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
        names.push_back(own_name());
      }).ok());
    }
    ASSERT_TRUE(serial.post([&] { last.set_value(); }).ok());
    last.get_future().wait();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (const auto& id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
  for (const auto& name : names) EXPECT_EQ(name, "reader");
}

TEST(SerialThread, WhatIsQueuedStillRunsOnceTheOwnerIsGone) {
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  std::promise<int> done;
  {
    util::SerialThread serial("reader");
    ASSERT_TRUE(serial.post([&] {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return release; });
    }).ok());
    ASSERT_TRUE(serial.post([&] { done.set_value(7); }).ok());
  }
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(done.get_future().get(), 7);
}

}  // namespace
