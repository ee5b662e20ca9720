// A call that a fault would leave waiting for good on a FIFO (its open waits for a writer, its
// read for bytes), for tests of code that must never wait on one: the call runs on a thread of
// its own while the test waits for it to return. A call still waiting after `kFifoPatience` is
// released by the test's `release` (opening the FIFOs' writing ends: support/fifo_release.h),
// again after each further wait, so that the fault fails its test rather than hanging the suite.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test_support {

// How long a test waits for a call that should return at once before it ends the call's wait:
// only a call waiting on a FIFO takes that long.
inline constexpr std::chrono::seconds kFifoPatience{10};

// True when `call` returned by itself; false when `release` had to end its wait.
template <typename Call, typename Release>
bool returns_without_waiting(Call&& call, Release&& release) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread runner([&] {
    call();
    std::lock_guard lock(mutex);
    done = true;
    returned.notify_one();
  });
  bool by_itself = true;
  {
    std::unique_lock lock(mutex);
    while (!returned.wait_for(lock, kFifoPatience, [&] { return done; })) {
      by_itself = false;
      release();
    }
  }
  runner.join();
  return by_itself;
}

}  // namespace test_support
