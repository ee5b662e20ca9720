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
  bool closed = false;  // the owner is going: run nothing more, end

  void serve() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return closed || !jobs.empty(); });
        if (closed) return;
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
  std::deque<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    dropped.swap(shared_->jobs);
    shared_->cv.notify_all();
  }
  if (!thread_.joinable()) return;
  // A job that drops the owner itself cannot wait for its own thread: that thread ends once the
  // job returns.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

Status SerialThread::post(std::function<void()> job) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([shared = shared_, name = name_] {
        pthread_setname_np(pthread_self(), name.c_str());
        shared->serve();
      });
    } catch (const std::system_error& e) {
      return Error("start the " + name_ + " thread: " + e.what());
    }
  }
  std::lock_guard lock(shared_->mutex);
  shared_->jobs.push_back(std::move(job));
  shared_->cv.notify_one();
  return {};
}

}  // namespace util
