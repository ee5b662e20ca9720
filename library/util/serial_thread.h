// One kept thread that runs jobs one at a time in the order they were queued. The thread is
// started by the first job and kept for the next ones, so whatever it builds per thread (a
// text engine, say) is built once. Dropping the owner drops the jobs not started yet and waits
// for the running one and the thread's end: whatever the jobs use may go once it returns. A job
// that can take long is told to stop by its own means (a stop token its owner requests first).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "library/util/error.h"

namespace util {

class SerialThread {
 public:
  // `name` is given to the thread (at most 15 bytes are kept by the system).
  explicit SerialThread(std::string name);
  SerialThread(const SerialThread&) = delete;
  SerialThread& operator=(const SerialThread&) = delete;
  ~SerialThread();

  // Queues `job`; starts the thread when it is not running yet. An error, with nothing
  // queued, when the system refuses to create the thread.
  Status post(std::function<void()> job);

 private:
  struct Shared;
  std::string name_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace util
