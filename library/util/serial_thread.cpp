#include "library/util/serial_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace util {

struct SerialThread::Shared {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  bool closed = false;  // the owner is gone: run what is queued, then end

  void serve() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return closed || !jobs.empty(); });
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
    }
  }
};

SerialThread::SerialThread(std::string name)
    : name_(std::move(name)), shared_(std::make_shared<Shared>()) {}

SerialThread::~SerialThread() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->cv.notify_all();
}

Status SerialThread::post(std::function<void()> job) {
  if (!started_) {
    try {
      std::thread thread([shared = shared_, name = name_] {
        pthread_setname_np(pthread_self(), name.c_str());
        shared->serve();
      });
      thread.detach();
    } catch (const std::system_error& e) {
      return Error("start the " + name_ + " thread: " + e.what());
    }
    started_ = true;
  }
  std::lock_guard lock(shared_->mutex);
  shared_->jobs.push_back(std::move(job));
  shared_->cv.notify_one();
  return {};
}

}  // namespace util
