#include "library/util/serial_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kWindingDown{20};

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

// The owner's end drops what is queued and waits for the running job: once it returns, nothing
// the jobs use is touched again. The running job ends when its owner's stop request reaches it.
TEST(SerialThread, TheOwnersEndDropsWhatIsQueuedAndWaitsForTheRunningJob) {
  std::stop_source stop;
  std::promise<void> started;
  std::atomic<bool> job_ended = false;
  std::atomic<bool> queued_ran = false;
  auto queued_state = std::make_shared<int>(0);
  {
    util::SerialThread serial("reader");
    ASSERT_TRUE(serial.post([&, token = stop.get_token()] {
      std::mutex mutex;
      std::condition_variable_any cv;
      started.set_value();
      std::unique_lock lock(mutex);
      cv.wait(lock, token, [] { return false; });
      // Winding down takes a moment: the owner's end waits for it.
      std::this_thread::sleep_for(kWindingDown);
      job_ended = true;
    }).ok());
    ASSERT_TRUE(serial.post([&queued_ran, held = queued_state] { queued_ran = true; }).ok());
    started.get_future().wait();
    stop.request_stop();
  }
  EXPECT_TRUE(job_ended);
  EXPECT_FALSE(queued_ran);
  EXPECT_EQ(queued_state.use_count(), 1);  // the queued job was dropped with the owner
}

}  // namespace
