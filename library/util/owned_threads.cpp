#include "library/util/owned_threads.h"

#include <pthread.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <system_error>

namespace util {

OwnedThreads::~OwnedThreads() {
  std::vector<Running> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(running_);
  }
  for (Running& r : running) {
    // A job that drops the owner itself cannot wait for its own thread: that thread ends once
    // the job returns.
    if (r.thread.get_id() == std::this_thread::get_id()) {
      r.thread.detach();
    } else {
      r.thread.join();
    }
  }
}

Status OwnedThreads::start(const char* name, std::function<void()> job) {
  std::vector<Running> finished;
  Status started;
  {
    std::lock_guard lock(mutex_);
    auto split = std::stable_partition(running_.begin(), running_.end(),
                                       [](const Running& r) { return !r.done->load(); });
    std::move(split, running_.end(), std::back_inserter(finished));
    running_.erase(split, running_.end());
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      running_.push_back({std::thread([name, done, job = std::move(job)]() mutable {
                            pthread_setname_np(pthread_self(), name);
                            job();
                            job = nullptr;  // what it holds goes before the thread is reaped
                            done->store(true);
                          }),
                          done});
    } catch (const std::system_error& e) {
      started = Error(std::string("start the ") + name + " thread: " + e.what());
    }
  }
  // Their jobs have returned: each thread is at its end.
  for (Running& r : finished) r.thread.join();
  return started;
}

}  // namespace util
