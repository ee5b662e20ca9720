// Threads started one per job and waited for when their owner ends, so that nothing a job uses
// is destroyed under it (a detached thread may still run while the process ends and its
// statics go). A thread whose job has returned is reaped at the next start. A job that can take
// long is told to stop by its own means (a stop token its owner requests first).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "library/util/error.h"

namespace util {

class OwnedThreads {
 public:
  OwnedThreads() = default;
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;
  // Waits for every job still running.
  ~OwnedThreads();

  // Runs `job` on a new thread named `name` (at most 15 bytes are kept by the system); an
  // error when the system refuses to create it. Safe to call from any thread.
  Status start(const char* name, std::function<void()> job);

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Running> running_;
};

}  // namespace util
